import type { SessionSummary, SessionTokens } from '../records';

/** The history's session a window names, found by id and project; undefined for one not scanned yet. */
export type SessionFinder = (named: SessionTokens) => SessionSummary | undefined;

export function sessionFinder(sessions: readonly SessionSummary[]): SessionFinder {
  const byKey = new Map(sessions.map((session) => [`${session.project}\n${session.sessionId}`, session]));
  return (named) => byKey.get(`${named.project}\n${named.sessionId}`);
}
