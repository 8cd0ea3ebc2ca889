// The plain records the page shares with the host and engine.wasm. Members keep the order in
// which they are written as JSON; units as everywhere in Tallywise: times in ms since the Unix
// epoch (0 for a missing time), token counts and prices as numbers (prices in US dollars per
// million tokens), sizes in bytes.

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

/** The text of a transcript from an offset to its end, and the offset after it (in bytes). */
export interface ReadChunk {
  content: string;
  nextOffset: number;
}

/** One row of a model list; in a list the first row whose `match` occurs in a model id wins. */
export interface ModelPrice {
  match: string;
  name: string;
  contextWindow: number;
  inputPerMTok: number;
  outputPerMTok: number;
  cacheWrite5mPerMTok: number;
  cacheWrite1hPerMTok: number;
  cacheReadPerMTok: number;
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
  startTs: number;
  endTs: number;
  durationMs: number;
  turnCount: number;
  models: string[];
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
}

