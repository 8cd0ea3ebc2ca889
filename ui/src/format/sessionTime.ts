import type { SessionSummary } from '../records';
import { formatDuration } from './duration';
import { formatDateTime, formatWhen } from './when';

// What stands for a date or a duration that no line of the transcript gives.
const NO_TIME = '—';

/** No line of the session's transcript has a usable time (0 stands for a missing one). */
export function isUndated(session: SessionSummary): boolean {
  return session.endTs === 0;
}

/** When the session ended (formatWhen), or "—" without a time. */
export function sessionWhen(session: SessionSummary, nowMs: number): string {
  return isUndated(session) ? NO_TIME : formatWhen(session.endTs, nowMs);
}

/** How long the session ran (formatDuration), or "—" without a time. */
export function sessionDuration(session: SessionSummary): string {
  return isUndated(session) ? NO_TIME : formatDuration(session.durationMs);
}

/** When the session started, date and time (formatDateTime), or "—" without a time. */
export function sessionStart(session: SessionSummary): string {
  return isUndated(session) ? NO_TIME : formatDateTime(session.startTs);
}
