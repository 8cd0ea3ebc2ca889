// The plain records the page shares with the host and engine.wasm. Members keep the order in
// which they are written as JSON, and a test walks records the C++ wrote against these shapes.
// Units as everywhere in Tallywise: times in ms since the Unix epoch (0 for a missing time),
// token counts and prices as numbers (prices in US dollars per million tokens), sizes in bytes.

export interface TokenUsage {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
  cacheWrite5m: number;
  cacheWrite1h: number;
}

/** A listed transcript, as the host's `list_transcripts` gives it. */
export interface TranscriptInfo {
  path: string;
  project: string;
  sessionId: string;
  size: number;
  mtimeMs: number;
}

/** The rates a model bills a whole call at once its prompt is over `thresholdTokens`. */
export interface LongContextRates {
  thresholdTokens: number;
  inputPerMTok: number;
  outputPerMTok: number;
  cacheWrite5mPerMTok: number;
  cacheWrite1hPerMTok: number;
  cacheReadPerMTok: number;
}

/** One row of a model list; in a list the first row whose `match` occurs in a model id wins. */
export interface ModelPrice {
  match: string;
  name: string;
  // A figure the user emptied in Settings is null, and the engine counts it as 0.
  contextWindow: number | null;
  inputPerMTok: number | null;
  outputPerMTok: number | null;
  cacheWrite5mPerMTok: number | null;
  cacheWrite1hPerMTok: number | null;
  cacheReadPerMTok: number | null;
  /** Only for the models whose long prompts cost more; left out for the others. */
  longContext?: LongContextRates;
}

/** The fixed coaching thresholds; member order is part of the analysis key. */
export interface CoachConfig {
  megaPasteChars: number;
  marathonContextPct: number;
  marathonMinTurns: number;
  coldRestartWindowMs: number;
  coldRestartMinRewriteTokens: number;
  coldCacheGapMs: number;
  coldCacheMinRewriteTokens: number;
  kitchenSinkMinDurationMs: number;
  kitchenSinkMinTurns: number;
  subagentReviewMinTokens: number;
  longSessionMinTurns: number;
  recencyHalfLifeDays: number;
}

/** The per-transcript record every rule and view reads. */
export interface SessionSummary {
  sessionId: string;
  project: string;
  path: string;
  entrypoint: string | null;
  /** The folder Claude Code worked in; absent from summaries an older build kept. */
  cwd?: string | null;
  startTs: number;
  endTs: number;
  durationMs: number;
  turnCount: number;
  models: string[];
  /** The models of every call counted, subagents' included, each once in order of first appearance. */
  callModels: string[];
  usage: TokenUsage;
  totalTokens: number;
  sidechainTokens: number;
  peakContextTokens: number;
  contextWindow: number;
  cacheHitRatio: number;
  estCostUsd: number;
  compactionCount: number;
  coldGapCount: number;
  coldGapRewriteTokens: number;
  megaPasteCount: number;
  megaPasteTotalChars: number;
  turnsOverThreshold: number;
  excessContextTokens: number;
  firstTurnCacheWrite: number;
  skipped: number;
  totalLines: number;
  fileSize: number;
  mtimeMs: number;
  /** A subagent's transcript: the session it belongs to, which the history folds it into. */
  parentSessionId: string | null;
  /** The transcript's own calls, packed (base64), which engine.wasm cuts into usage windows. */
  callLog: string;
}


/** One classified transcript line. */
export type TranscriptEvent =
  | {
      kind: 'assistant';
      ts: number;
      model: string;
      sidechain: boolean;
      usage: TokenUsage;
      /** The API message id; the lines of one call share it ("" when the line has none). */
      messageId: string;
    }
  | { kind: 'user'; ts: number; textLength: number; isPrompt: boolean; sidechain: boolean }
  | { kind: 'compaction'; ts: number };

/** The result of parsing a transcript text. */
export interface ParsedTranscript {
  events: TranscriptEvent[];
  /** Non-blank lines that yield nothing usable. */
  skipped: number;
  /** Non-blank lines. */
  total: number;
  entrypoint: string | null;
  /** The first sessionId the lines carry. */
  sessionId: string | null;
  /** The first cwd the lines carry. */
  cwd: string | null;
}

/** One user prompt and everything up to the next prompt. */
export interface Turn {
  startTs: number;
  endTs: number;
  promptLength: number;
  model: string;
  contextTokens: number;
  usage: TokenUsage;
  sidechainUsage: TokenUsage;
  gapBeforeMs: number;
  compactedBefore: boolean;
}

/** One followed live session as the Live Coach receives it. */
export interface LiveSession {
  path: string;
  project: string;
  /** In a "subagents" folder, or started through an SDK. */
  isSubagent: boolean;
  turns: Turn[];
  summary: SessionSummary;
  /** The newest event's own time in the transcript. */
  lastActivityTs: number;
}

export type Severity = 'high' | 'warn' | 'info';

/** One piece of advice from a coaching rule. */
export interface Finding {
  /** "R1" to "R7". */
  ruleId: string;
  ruleName: string;
  severity: Severity;
  /** The sessions the finding is about; empty for the findings about the whole history. */
  sessionPaths: string[];
  what: string;
  why: string;
  fix: string;
  /** Estimated tokens wasted, a non-negative whole number. */
  wastedTokens: number;
}

/** A rule as the Learn view lists it. */
export interface CoachRuleInfo {
  id: string;
  name: string;
  learnSummary: string;
}

/** Rolling 7-day windows back from now. */
export interface WeekTotals {
  thisWeekTokens: number;
  lastWeekTokens: number;
  thisWeekCostUsd: number;
}

export interface DailyUsageEntry {
  /** Month/day without leading zeros: "3/7". */
  label: string;
  tokens: number;
}

export interface DailyUsage {
  /** 30 local calendar days, oldest first, today last. */
  entries: DailyUsageEntry[];
  /** The largest day's tokens, at least 1. */
  max: number;
}

/** One session's score and what the views show for it. */
/** A rule's score of one session, where it is below 100. */
export interface RuleScore {
  ruleId: string;
  ruleName: string;
  score: number;
}

export interface SessionScore {
  path: string;
  /** 0 to 100; null when no rule judges the session. */
  score: number | null;
  /** "A" to "F", or "—" without a score. */
  grade: string;
  /** The rules that scored it below 100, in rule order; absent from what an older build kept. */
  lowered?: RuleScore[];
}

/** The scanned history as the frame holds it, with everything the coaching computes over it. */
export interface HistoryReport {
  /** Ascending start time, SDK sessions left out. */
  sessions: SessionSummary[];
  /** Every rule over the sessions, most wasted tokens first (ties keep rule order). */
  findings: Finding[];
  /** The recency-weighted mean of the session scores; null when nothing weighs. */
  hygiene: number | null;
  /** One per session, in session order. */
  scores: SessionScore[];
  weekTotals: WeekTotals;
  /** "▲ 20% vs last week", "▼ 12% vs last week" or "first week of data". */
  weekChange: string;
  /** Tokens of each of the last 30 local days, each session counted on the day it ended. */
  daily: DailyUsage;
}

/** The report's figures that move with the clock; the rest depends only on the summaries. */
export type HistoryFigures = Pick<HistoryReport, 'hygiene' | 'weekTotals' | 'weekChange' | 'daily'>;

export type CacheTemperature = 'warm' | 'cooling' | 'cold';

/** Every live signal of one session at one moment. */
export interface LiveReport {
  /** The last turn's context over the window, 0 to 1. */
  contextFill: number;
  cacheTimeLeftMs: number;
  temperature: CacheTemperature;
  /** Up to three texts: context, cache, mega-paste. */
  nudges: string[];
  /** The rules the session breaks on its own, most wasteful first. */
  findings: Finding[];
  /** The cache hit ratio as a whole percentage. */
  cacheHitPct: number;
}

/** A session's share of a usage window. */
export interface SessionTokens {
  sessionId: string;
  project: string;
  tokens: number;
}

/** Five hours from the whole UTC hour of its first call. */
export interface UsageWindow {
  startMs: number;
  endMs: number;
  firstCallMs: number;
  lastCallMs: number;
  calls: number;
  usage: TokenUsage;
  /** Input + output + cache read + cache write. */
  totalTokens: number;
  costUsd: number;
  /** In order of first use. */
  models: string[];
  /** The three sessions that used most of it, most first. */
  topSessions: SessionTokens[];
}

/** The window now is in, with the rate of its last half hour carried to its end. */
export interface CurrentWindow {
  startMs: number;
  endMs: number;
  totalTokens: number;
  costUsd: number;
  burnTokensPerMinute: number;
  burnCostPerHour: number;
  projectedTokens: number;
  projectedCostUsd: number;
  msLeft: number;
}

export interface FamilyUsage {
  totalTokens: number;
  costUsd: number;
}

/** The last 7 × 24 hours. */
export interface WeekUsage {
  totalTokens: number;
  costUsd: number;
  /** "opus", "sonnet", "haiku" or "other" to its share. */
  byFamily: Record<string, FamilyUsage>;
}

export interface UsageWindows {
  /** Oldest first. */
  windows: UsageWindow[];
  current: CurrentWindow | null;
  week: WeekUsage;
}

/** A limit in tokens (input + output + cache read + cache write) or in US dollars. */
export interface UsageLimit {
  /** Above 0. */
  amount: number;
  unit: 'tokens' | 'usd';
}

/** The user's limits on a 5-hour window and on the last 7 days; none by default. */
export interface UsageLimits {
  window: UsageLimit | null;
  week: UsageLimit | null;
}

/** A usage against its limit. */
export interface LimitReading {
  /** In the limit's unit. */
  used: number;
  limit: number;
  fraction: number;
  /** The highest of 75, 90 and 100 (per cent) reached, else 0. */
  level: number;
  /** When the window's burn rate reaches the limit, if before its end and not reached yet. */
  reachMs: number | null;
}

/** What the usage windows read of a transcript's summary. */
export interface CallSource {
  /** The transcript's, which a live session's newer log replaces. */
  path: string;
  /** The session its calls count for: a subagent's transcript's is the session it belongs to. */
  sessionId: string;
  project: string;
  callModels: string[];
  callLog: string;
}

/**
 * What the clock's figures read of a history from now on: its calls from `since` (the start of
 * the first window that ended less than a week before the report), one source per transcript.
 * A report of these from `since` gives the history's windows from `since` on, its current
 * window and its week, at any later time, until calls are added.
 */
export interface UsageTail {
  since: number;
  sources: CallSource[];
}

export interface UsageReport {
  usage: UsageWindows;
  /** Null without a window limit or a current window. */
  windowLimit: LimitReading | null;
  /** Null without a week limit. */
  weekLimit: LimitReading | null;
  /** Without `withTail`, since 0 and no sources. */
  tail: UsageTail;
}
