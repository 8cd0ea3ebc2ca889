/**
 * How long a live session has been quiet, as its card says it: "idle 12 min", "idle 2 h 5 min";
 * nothing while it was active within the last minute.
 */
export function idleText(lastActivityTs: number, now: number): string | null {
  const minutes = Math.floor((now - lastActivityTs) / 60_000);
  if (lastActivityTs <= 0 || minutes < 1) return null;
  if (minutes < 60) return `idle ${minutes} min`;
  return `idle ${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

/**
 * Quiet for this long, a session is over rather than paused: its card says "ended" instead of
 * "cold", and the desktop alerts stop following it too (the same half hour).
 */
export const ENDED_AFTER_MS = 30 * 60_000;
