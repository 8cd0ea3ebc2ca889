/**
 * A duration in milliseconds as "42s", "12m 5s" or "25h 1m": seconds rounded (halves up), then
 * truncated into minutes and hours. Hours never fold into days.
 */
export function formatDuration(ms: number): string {
  const s = Math.round(ms / 1000) + 0; // + 0 turns a rounded -0 into 0
  if (s < 60) return `${s}s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m ${s % 60}s`;
  return `${Math.floor(m / 60)}h ${m % 60}m`;
}
