import type { SessionSummary } from '../records';

/** What the store holds per transcript file, under recordKey(path). */
export interface CacheRecord {
  /** The analysis key the summary was built under (the model list and thresholds as JSON). */
  analysisKey: string;
  summary: SessionSummary;
}

export function recordKey(path: string): string {
  return `s:${path}`;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/**
 * True when a stored value has the members a scan relies on. Anything else under a record's
 * key (an older layout, another program's value) counts as a miss and is overwritten.
 */
export function isWellFormedRecord(value: unknown): value is CacheRecord {
  if (!isObject(value) || typeof value.analysisKey !== 'string') return false;
  const summary = value.summary;
  return (
    isObject(summary) &&
    typeof summary.sessionId === 'string' &&
    typeof summary.turnCount === 'number' &&
    typeof summary.totalTokens === 'number' &&
    summary.usage !== undefined &&
    summary.usage !== null
  );
}
