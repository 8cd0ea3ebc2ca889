// The coaching facade over engine.wasm: the rules, the coached history, grades, the waste
// estimate and the live signals. `now` is the caller's clock reading in ms since the Unix
// epoch; local dates follow the page's zone.

import type {
  CoachConfig,
  CoachRuleInfo,
  HistoryFigures,
  HistoryReport,
  LiveReport,
  LiveSession,
  ModelPrice,
  SessionScore,
  SessionSummary,
  CallSource,
  UsageLimits,
  UsageReport,
} from '../records';
import type { Bridge } from './bridge';

export interface Coaching {
  /** The seven rules in registry order. */
  rules(): CoachRuleInfo[];
  /**
   * The scan's per-transcript summaries (in any order) as the frame holds them, grouped into
   * sessions (each subagent's transcript folded into its session's), sorted by start time
   * with SDK sessions left out, and every figure the coaching computes over them. A session
   * with nothing folded in is the very object passed.
   */
  historyReport(summaries: readonly SessionSummary[], config: CoachConfig, now: number): HistoryReport;
  /** historyReport, with the order engine.wasm named its sessions in. */
  coachedHistory(summaries: readonly SessionSummary[], config: CoachConfig, now: number): CoachedHistory;
  /**
   * The figures of historyReport that move with the clock, made again at now from a report's
   * sessions and scores (scores[i] is sessions[i]'s), equal to the report's own at that now.
   */
  historyFigures(
    sessions: readonly SessionSummary[],
    scores: readonly SessionScore[],
    config: CoachConfig,
    now: number,
  ): HistoryFigures;
  /**
   * Makes the coached history of a small made-up one, so that the JavaScript engine has
   * compiled what historyReport runs before the first scan's report needs it.
   */
  warmUp(now: number): void;
  /** "A" to "F" for a score, "—" for none. */
  gradeText(score: number | null): string;
  /** US dollars of wasted tokens at the "opus" row's input price (5 per million without one). */
  wasteCostUsd(wastedTokens: number, models: readonly ModelPrice[]): number;
  liveReport(session: LiveSession, now: number): LiveReport;
  /** The sessions (scores[i] is sessions[i]'s) as an export file's text, CSV or JSON. */
  exportSessions(format: 'csv' | 'json', sessions: readonly SessionSummary[], scores: readonly SessionScore[]): string;
  /**
   * The usage windows at now of every call at or after `since` the sources' logs hold (see
   * callSource), each priced at its own model's row, with the limits read against them, and
   * with `withTail` the tail the clock reads from now on (see UsageTail).
   */
  usageReport(
    sources: readonly CallSource[],
    models: readonly ModelPrice[],
    limits: UsageLimits,
    now: number,
    options?: { since?: number; withTail?: boolean },
  ): UsageReport;
}

export function callSource(summary: SessionSummary): CallSource {
  const { path, parentSessionId, sessionId, project, callModels, callLog } = summary;
  return { path, sessionId: parentSessionId ?? sessionId, project, callModels, callLog };
}

/**
 * A report's session as engine.wasm names it: the index of its summary among those passed, or,
 * for a session its subagents' transcripts were folded into, that index and the members the
 * fold changed. A kept order may also hold a session whole.
 */
export type SessionInOrder = number | { own: number; changes: Partial<SessionSummary> } | SessionSummary;

/** A coached history with the order its sessions were named in. */
export interface CoachedHistory {
  report: HistoryReport;
  order: SessionInOrder[];
}

/**
 * The coached history as engine.wasm answers it: the sessions' order stands where the
 * sessions would, since the page holds their summaries already.
 */
type OrderedHistoryReport = Omit<HistoryReport, 'sessions'> & { order: SessionInOrder[] };

/** The sessions an order names over `summaries`. */
export function sessionsInOrder(order: readonly SessionInOrder[], summaries: readonly SessionSummary[]): SessionSummary[] {
  return order.map((entry) => {
    if (typeof entry === 'number') return summaries[entry];
    return 'own' in entry && 'changes' in entry ? { ...summaries[entry.own], ...entry.changes } : (entry as SessionSummary);
  });
}

export function createCoaching(bridge: Bridge): Coaching {
  const coachedHistory = (summaries: readonly SessionSummary[], config: CoachConfig, now: number): CoachedHistory => {
    const { order, ...figures } = bridge.callJson<OrderedHistoryReport>('tw_history_report', [now], [summaries, config]);
    return { report: { sessions: sessionsInOrder(order, summaries), ...figures }, order };
  };
  return {
    rules: () => bridge.callJson('tw_coach_rules', [], []),
    historyReport: (summaries, config, now) => coachedHistory(summaries, config, now).report,
    coachedHistory,
    historyFigures: (sessions, scores, config, now) => {
      if (scores.length !== sessions.length) {
        throw new Error(`historyFigures: ${sessions.length} sessions but ${scores.length} scores`);
      }
      // Four numbers per session (coaching/session_figures.h), NaN for no score, which
      // engine.wasm reads without parsing.
      const packed = new Float64Array(sessions.length * 4);
      sessions.forEach((s, i) => {
        packed[i * 4] = s.endTs;
        packed[i * 4 + 1] = s.totalTokens;
        packed[i * 4 + 2] = s.estCostUsd;
        packed[i * 4 + 3] = scores[i].score ?? NaN;
      });
      return JSON.parse(bridge.callText('tw_history_figures', [now], [packed, JSON.stringify(config)])) as HistoryFigures;
    },
    warmUp: (now) => {
      bridge.callText('tw_warm_up', [now], []);
    },
    gradeText: (score) => bridge.callText('tw_grade_text', [score ?? 0, score === null ? 0 : 1], []),
    exportSessions: (format, sessions, scores) =>
      bridge.callText('tw_export_sessions', [format === 'csv' ? 1 : 0], [JSON.stringify(sessions), JSON.stringify(scores)]),
    wasteCostUsd: (wastedTokens, models) => bridge.callJson('tw_waste_cost_usd', [wastedTokens], [models]),
    liveReport: (session, now) => bridge.callJson('tw_live_report', [now], [session]),
    usageReport: (sources, models, limits, now, { since = 0, withTail = true } = {}) =>
      bridge.callJson('tw_usage_report', [now, since, withTail ? 1 : 0], [sources, models, limits]),
  };
}
