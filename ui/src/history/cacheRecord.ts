import type { SessionSummary } from '../records';

/** What the store holds per transcript file, under recordKey(path). */
export interface CacheRecord {
  /** The analysis key the summary was built under (the model list and thresholds as JSON). */
  analysisKey: string;
  summary: SessionSummary;
}

/**
 * What the store holds under HISTORY_KEY: every summary the last scan yielded, in listing
 * order. A warm start reads this one value instead of a record per file, since the store
 * decodes one large value many times faster than thousands of small ones.
 */
export interface HistoryRecord {
  analysisKey: string;
  summaries: SessionSummary[];
}

export function recordKey(path: string): string {
  return `s:${path}`;
}

/** Beside the per-file records, whose keys all start with "s:". */
export const HISTORY_KEY = 'history';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function isWellFormedSummary(summary: unknown): summary is SessionSummary {
  return (
    isObject(summary) &&
    typeof summary.sessionId === 'string' &&
    typeof summary.turnCount === 'number' &&
    typeof summary.totalTokens === 'number' &&
    summary.usage !== undefined &&
    summary.usage !== null
  );
}

/**
 * True when a stored value has the members a scan relies on. Anything else under a record's
 * key (an older layout, another program's value) counts as a miss and is overwritten.
 */
export function isWellFormedRecord(value: unknown): value is CacheRecord {
  return isObject(value) && typeof value.analysisKey === 'string' && isWellFormedSummary(value.summary);
}

/**
 * The summaries of a stored history record by path, or none when the value is not such a
 * record or was built under another analysis key. A malformed summary is left out, so its
 * file falls back to its own record.
 */
export function historySummaries(value: unknown, analysisKey: string): Map<string, SessionSummary> {
  const byPath = new Map<string, SessionSummary>();
  if (!isObject(value) || value.analysisKey !== analysisKey || !Array.isArray(value.summaries)) return byPath;
  for (const summary of value.summaries) {
    if (isWellFormedSummary(summary) && typeof summary.path === 'string') byPath.set(summary.path, summary);
  }
  return byPath;
}
