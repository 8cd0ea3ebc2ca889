import type { CoachConfig, Finding, HistoryReport, SessionScore, SessionSummary } from '../records';
import { sessionsInOrder, type Coaching, type SessionInOrder } from '../wasm/coaching';

// Set when the page is built, from CMake's project version (ui/vite.config.ts).
declare const __TALLYWISE_VERSION__: string;

/** The coaching the frame runs over a scan's summaries. */
export type HistoryCoaching = Pick<Coaching, 'historyReport' | 'historyFigures'>;

/**
 * What the frame keeps of a report beside the stored history: the part that `now` does not
 * change, for the summaries in the order the scan yielded them, made by this build.
 */
export interface KeptCoaching {
  build: string;
  /** The report's sessions as indices into the summaries, or the sessions subagents were folded into. */
  order: SessionInOrder[];
  findings: Finding[];
  scores: SessionScore[];
}

/** The kept coaching of a scan of `count` summaries, or undefined when `value` is not one. */
function readKept(value: unknown, count: number): KeptCoaching | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { build, order, findings, scores } = value as Partial<KeptCoaching>;
  const indices =
    Array.isArray(order) &&
    order.every((i) => (typeof i === 'object' ? i !== null : Number.isInteger(i) && i >= 0 && i < count));
  if (build !== __TALLYWISE_VERSION__ || !indices || !Array.isArray(findings) || !Array.isArray(scores)) return undefined;
  return scores.length === order!.length ? { build, order: order!, findings, scores } : undefined;
}

/**
 * The coached history of a scan's summaries at `now`. With `kept`, what an earlier report of
 * the very same summaries kept, only the figures that follow `now` are computed (the rules
 * and scores are most of the work); otherwise the whole report, and `fresh` is what to keep.
 */
export function coachHistory(
  coaching: HistoryCoaching,
  summaries: readonly SessionSummary[],
  config: CoachConfig,
  now: number,
  kept: unknown,
): { report: HistoryReport; fresh?: KeptCoaching } {
  const held = readKept(kept, summaries.length);
  if (held !== undefined) {
    const sessions = sessionsInOrder(held.order, summaries);
    const { findings, scores } = held;
    return { report: { sessions, findings, scores, ...coaching.historyFigures(sessions, scores, config, now) } };
  }
  const report = coaching.historyReport(summaries, config, now);
  // A report's session is the very object passed, unless subagents were folded into it.
  const index = new Map(summaries.map((summary, i) => [summary, i]));
  const order = report.sessions.map((session) => index.get(session) ?? session);
  return { report, fresh: { build: __TALLYWISE_VERSION__, order, findings: report.findings, scores: report.scores } };
}
