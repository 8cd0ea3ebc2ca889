import type { CallSource, CoachConfig, Finding, HistoryReport, SessionScore, SessionSummary } from '../records';
import { callSource, sessionsInOrder, type Coaching, type SessionInOrder } from '../wasm/coaching';

// Set when the page is built, from CMake's project version (ui/vite.config.ts).
declare const __TALLYWISE_VERSION__: string;

/** The coaching the frame runs over a scan's summaries. */
export type HistoryCoaching = Pick<Coaching, 'coachedHistory' | 'historyFigures'>;

/**
 * What the frame keeps of a report beside the stored history: the part that `now` does not
 * change, for the summaries in the order the scan yielded them, made by this build.
 */
export interface KeptCoaching {
  build: string;
  /** The report's sessions as the summaries name them (see SessionInOrder). */
  order: SessionInOrder[];
  findings: Finding[];
  scores: SessionScore[];
  /**
   * The call sources of the summaries a later scan may not yield (past `recordServes`: the
   * subagents' transcripts), whose calls the usage windows still count.
   */
  unservedSources: CallSource[];
}

/** An entry of a kept order that names one of `count` summaries, or holds a session whole. */
function isEntry(entry: unknown, count: number): boolean {
  const isIndex = (i: unknown) => Number.isInteger(i) && (i as number) >= 0 && (i as number) < count;
  if (typeof entry !== 'object' || entry === null) return isIndex(entry);
  return !('own' in entry) || isIndex(entry.own);
}

/** The kept coaching of a scan of `count` summaries, or undefined when `value` is not one. */
function readKept(value: unknown, count: number): KeptCoaching | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { build, order, findings, scores, unservedSources } = value as Partial<KeptCoaching>;
  const entries = Array.isArray(order) && order.every((entry) => isEntry(entry, count));
  const lists = Array.isArray(findings) && Array.isArray(scores) && Array.isArray(unservedSources);
  if (build !== __TALLYWISE_VERSION__ || !entries || !lists) return undefined;
  return scores!.length === order!.length ? { build, order: order!, findings: findings!, scores: scores!, unservedSources: unservedSources! } : undefined;
}

/** Whether `kept` is this build's coaching of `count` summaries, which coachHistory takes. */
export function isKeptCoaching(kept: unknown, count: number): boolean {
  return readKept(kept, count) !== undefined;
}

/**
 * The coached history of a scan's summaries at `now`, with the call sources of all the files
 * behind them. With `kept`, what an earlier report of the very same summaries kept, only the
 * figures that follow `now` are computed (the rules and scores are most of the work);
 * otherwise the whole report, and `fresh` is what to keep. A later scan may yield only the
 * first `recordServes` summaries: what is kept names no other by index, and holds such a
 * session whole, and the call sources of the others.
 */
export function coachHistory(
  coaching: HistoryCoaching,
  summaries: readonly SessionSummary[],
  config: CoachConfig,
  now: number,
  kept: unknown,
  recordServes = summaries.length,
): { report: HistoryReport; sources: CallSource[]; fresh?: KeptCoaching } {
  const sources = summaries.map(callSource);
  const held = readKept(kept, summaries.length);
  if (held !== undefined) {
    const sessions = sessionsInOrder(held.order, summaries);
    const { findings, scores } = held;
    return {
      report: { sessions, findings, scores, ...coaching.historyFigures(sessions, scores, config, now) },
      sources: [...sources, ...held.unservedSources],
    };
  }
  const { report, order } = coaching.coachedHistory(summaries, config, now);
  const keptOrder = order.map((entry) => (typeof entry === 'number' && entry >= recordServes ? summaries[entry] : entry));
  const fresh = {
    build: __TALLYWISE_VERSION__,
    order: keptOrder,
    findings: report.findings,
    scores: report.scores,
    unservedSources: sources.slice(recordServes),
  };
  return { report, sources, fresh };
}
