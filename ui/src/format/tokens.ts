/**
 * A token count in its short form: "1.2M", "45.6k" or a whole number ("9999").
 * The thresholds test the unrounded count, so 999,950 gives "1000.0k" rather than "1.0M".
 */
export function formatTokens(count: number): string {
  // toFixed rounds the double as held, exact halves up, and never groups or localises digits.
  if (count >= 1_000_000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 10_000) return `${(count / 1_000).toFixed(1)}k`;
  return String(Math.round(count) + 0); // + 0 turns a rounded -0 into 0
}
