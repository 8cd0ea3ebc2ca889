import type { SessionSummary } from '../records';

/** What the store holds per transcript file, under recordKey(path). */
export interface CacheRecord {
  /** The analysis key the summary was built under (the model list and thresholds as JSON). */
  analysisKey: string;
  summary: SessionSummary;
}

/**
 * What the store holds under HISTORY_KEY: the summaries the last scan yielded of transcripts
 * that are no subagent's, in listing order; the subagents' transcripts' are under
 * SUBAGENTS_KEY. A warm start reads this one value instead of a record per file, since the
 * store decodes one large value many times faster than thousands of small ones; it needs none
 * of the subagents' summaries, since the coaching kept with the record names the sessions
 * they are folded into.
 */
export interface HistoryRecord {
  analysisKey: string;
  summaries: SessionSummary[];
  /**
   * The digest of the listing the summaries were made from, when they stand for every file of
   * it: a start whose listing has this digest is served by the record alone.
   */
  listingDigest?: string;
  /** How many files the listing named, and their bytes: what a scan the record serves reports. */
  listedFiles?: number;
  listedBytes?: number;
  /**
   * The summaries of transcripts an earlier scan analysed whose files have since been deleted,
   * kept while the settings ask for it; a scan yields them after `summaries`.
   */
  removed?: SessionSummary[];
  /**
   * What the frame made of the summaries and the removed ones, in that order, kept for it (see
   * HistoryScanner.keep).
   */
  coaching?: unknown;
}

/** The local-storage key of the listing digest the history record was last written with. */
export const LISTING_DIGEST_KEY = 'tallywise:listing-digest';

export function recordKey(path: string): string {
  return `s:${path}`;
}

/** Beside the per-file records, whose keys all start with "s:". */
export const HISTORY_KEY = 'history';

/** Under this key, a HistoryRecord with only `analysisKey` and the subagents' `summaries`. */
export const SUBAGENTS_KEY = 'history:subagents';

/** The summary is a subagent's transcript's, which the history folds into its session. */
export function isSubagentTranscript(summary: SessionSummary): boolean {
  return typeof summary.parentSessionId === 'string';
}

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

/** The well-formed summaries with a path in `list`, when it is a list. */
function summariesIn(list: unknown): SessionSummary[] {
  if (!Array.isArray(list)) return [];
  return list.filter((summary: unknown): summary is SessionSummary => isWellFormedSummary(summary) && typeof summary.path === 'string');
}

/**
 * A stored history record built under `analysisKey`, or undefined for any other value. A
 * malformed summary is left out, so its file falls back to its own record, and so are the
 * listing digest and the coaching, since the summaries no longer stand for the whole listing.
 */
export function readHistoryRecord(value: unknown, analysisKey: string): HistoryRecord | undefined {
  if (!isObject(value) || value.analysisKey !== analysisKey || !Array.isArray(value.summaries)) return undefined;
  const summaries = summariesIn(value.summaries);
  const removed = summariesIn(value.removed);
  const whole =
    summaries.length === value.summaries.length &&
    removed.length === (Array.isArray(value.removed) ? value.removed.length : 0) &&
    typeof value.listingDigest === 'string';
  const count = (n: unknown) => (typeof n === 'number' ? n : undefined);
  return {
    analysisKey,
    summaries,
    removed,
    listedFiles: count(value.listedFiles),
    listedBytes: count(value.listedBytes),
    ...(whole ? { listingDigest: value.listingDigest as string, coaching: value.coaching } : {}),
  };
}

/**
 * Every summary the stored history records hold, listed and removed, first of each path,
 * whatever analysis key made them: what is left of a transcript once its file is gone.
 */
export function knownSummaries(...values: unknown[]): SessionSummary[] {
  const seen = new Set<string>();
  const all = values.flatMap((value) => (isObject(value) ? [...summariesIn(value.summaries), ...summariesIn(value.removed)] : []));
  return all.filter((summary) => {
    if (seen.has(summary.path)) return false;
    seen.add(summary.path);
    return true;
  });
}
