// The page's one door to engine.wasm: it loads the module, supplies its imports (the few WASI
// functions the C library asks for and the two local-calendar questions, answered by Date), and
// turns the exports into typed functions.
//
// Text crosses as UTF-8 in the module's memory. Transcripts are fed in pieces of complete
// lines, so a file of hundreds of megabytes needs module memory only for its events and one
// piece. Records come back as JSON written exactly as JSON.stringify would write them.

import type {
  CoachConfig,
  ModelPrice,
  SessionSummary,
  TokenUsage,
  TranscriptInfo,
} from './records';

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

/**
 * A transcript held inside the engine, fed piece by piece (the live tracker keeps one per
 * followed file). Only its events are kept. Close it when done; a closed feed throws.
 */
export interface TranscriptFeed {
  /** Parses a run of complete lines (text ending in a line feed, or the end of the file). */
  feed(completeLines: string): void;
  /** Events, line counts and entrypoint of everything fed so far. */
  parsed(): ParsedTranscript;
  /** The turns of everything fed so far. */
  turns(): Turn[];
  /** The summary of everything fed so far under a listing entry, model list and thresholds. */
  summarize(entry: TranscriptInfo, models: readonly ModelPrice[], config: CoachConfig): SessionSummary;
  close(): void;
}

export interface Engine {
  /** The fixed coaching thresholds. */
  readonly coachConfig: CoachConfig;
  /** A fresh copy of the built-in model catalog. */
  builtInModels(): ModelPrice[];
  /** Sessions started through an SDK, which the history leaves out. */
  isSdkSession(summary: SessionSummary): boolean;
  /** The text that names the model list and thresholds a summary was built under. */
  analysisKey(models: readonly ModelPrice[], config: CoachConfig): string;
  /** Parses, assembles and summarises one whole transcript. */
  summarize(
    content: string,
    entry: TranscriptInfo,
    models: readonly ModelPrice[],
    config: CoachConfig,
  ): SessionSummary;
  /** Parses a transcript text and assembles its turns. */
  assembleTurns(content: string): Turn[];
  /** Parses a transcript text. */
  parseTranscript(content: string): ParsedTranscript;
  /** A transcript to be fed piece by piece. */
  openTranscript(): TranscriptFeed;
  /** Bytes of module memory in use (memory only grows), for benchmarks and diagnostics. */
  memoryBytes(): number;
}

/** Loads the engine the page ships beside itself. */
export async function loadEngine(url = '/engine.wasm'): Promise<Engine> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`could not load ${url}: HTTP ${response.status}`);
  return engineFromBytes(await response.arrayBuffer());
}

/** Builds the engine from the bytes of engine.wasm (under Node: build/wasm/engine.wasm). */
export async function engineFromBytes(bytes: BufferSource): Promise<Engine> {
  const module = await WebAssembly.compile(bytes);
  return new WasmEngine(new Bridge(module));
}

// UTF-16 units per piece fed to the engine; at most three UTF-8 bytes each.
const PIECE_UNITS = 1 << 21;
const UTF8_BYTES_PER_UNIT = 3;

type WasmFunction = (...args: number[]) => number;

interface Exports {
  memory: WebAssembly.Memory;
  _initialize: WasmFunction;
  tw_alloc: WasmFunction;
  tw_free: WasmFunction;
  tw_output_ptr: WasmFunction;
  tw_output_len: WasmFunction;
  tw_transcript_open: WasmFunction;
  tw_transcript_close: WasmFunction;
  tw_transcript_feed: WasmFunction;
  tw_transcript_parsed: WasmFunction;
  tw_transcript_turns: WasmFunction;
  tw_transcript_summary: WasmFunction;
  tw_built_in_models: WasmFunction;
  tw_coach_config: WasmFunction;
  tw_analysis_key: WasmFunction;
  tw_is_sdk_session: WasmFunction;
}

type ExportFunction = Exclude<keyof Exports, 'memory'>;

// The status every text-producing export returns.
const OK = 0;

const WASI_ERRNO_BADF = 8;
const WASI_ERRNO_NOSYS = 52;

/** Answers of the local-calendar seam (engine/local_calendar_zone.h) from Date. */
function calendarImports(): Record<string, WasmFunction> {
  const finiteOrZero = (x: number): number => (Number.isFinite(x) ? x : 0);
  return {
    // Local time minus UTC at an instant, in ms (east of UTC is positive).
    tw_local_offset_ms: (utcMs) => finiteOrZero(-new Date(utcMs).getTimezoneOffset() * 60_000),
    // The instant of a local wall-clock time. setFullYear keeps years 0..99 literal, which the
    // Date constructor would move to the 1900s; out-of-range fields carry over as in Date.
    tw_local_wall_to_epoch_ms: (year, month, day, hour, minute, second, ms) => {
      const date = new Date(2000, 0, 1);
      date.setFullYear(year, month - 1, day);
      date.setHours(hour, minute, second, ms);
      return finiteOrZero(date.getTime());
    },
  };
}

/**
 * The WASI functions the module imports: the C library links a few for its (unused) output
 * streams. Writes are swallowed; everything else reports "not supported".
 */
function wasiImports(module: WebAssembly.Module, memory: () => WebAssembly.Memory): Record<string, WasmFunction> {
  const imports: Record<string, WasmFunction> = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') continue;
    imports[entry.name] = () => WASI_ERRNO_NOSYS;
  }
  imports.fd_write = (_fd, iovs, iovsLen, nwritten) => {
    const view = new DataView(memory().buffer);
    let total = 0;
    for (let i = 0; i < iovsLen; i++) total += view.getUint32(iovs + i * 8 + 4, true);
    view.setUint32(nwritten, total, true);
    return 0;
  };
  imports.fd_close = () => WASI_ERRNO_BADF;
  imports.fd_seek = () => WASI_ERRNO_BADF;
  imports.proc_exit = (code) => {
    throw new Error(`engine.wasm exited with status ${code}`);
  };
  return imports;
}

/**
 * One instance of the module and the mechanics of calling it. A call that traps (for example
 * when memory runs out) leaves the instance unusable, so the bridge starts a fresh one for
 * the next call; handles from the old instance then fail.
 */
class Bridge {
  private exports!: Exports;
  private generationCounter = 0;
  private readonly encoder = new TextEncoder();
  private readonly decoder = new TextDecoder();

  constructor(private readonly module: WebAssembly.Module) {
    this.start();
  }

  get generation(): number {
    return this.generationCounter;
  }

  /** Runs fn against the exports, restarting the instance when it traps. */
  run<T>(fn: (exports: Exports) => T): T {
    try {
      return fn(this.exports);
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) this.start();
      throw error;
    }
  }

  /**
   * Calls an export that takes (pointer, length) pairs for each input text, after any leading
   * numeric arguments, and leaves a result text; returns that text or throws its error text.
   */
  callText(name: ExportFunction, leading: readonly number[], inputs: readonly string[]): string {
    return this.withInputs(inputs, (exports, pairs) => {
      const status = exports[name](...leading, ...pairs);
      const text = this.output(exports);
      if (status !== OK) throw new Error(text);
      return text;
    });
  }

  /** Copies each text into module memory for one call, passing it as (pointer, length). */
  withInputs<T>(inputs: readonly string[], call: (exports: Exports, pairs: number[]) => T): T {
    return this.run((exports) => {
      const pairs: number[] = [];
      try {
        for (const text of inputs) {
          const bytes = this.encoder.encode(text);
          const ptr = exports.tw_alloc(Math.max(bytes.length, 1));
          if (ptr === 0) throw new Error('engine.wasm is out of memory');
          pairs.push(ptr, bytes.length);
          new Uint8Array(exports.memory.buffer, ptr, bytes.length).set(bytes);
        }
        return call(exports, pairs);
      } finally {
        for (let i = 0; i < pairs.length; i += 2) exports.tw_free(pairs[i]);
      }
    });
  }

  /** Feeds text to a transcript handle in pieces of complete lines. */
  feed(handle: number, text: string): void {
    this.run((exports) => {
      let capacity = 0;
      let ptr = 0;
      try {
        for (let start = 0; start < text.length; ) {
          const end = pieceEnd(text, start);
          const needed = (end - start) * UTF8_BYTES_PER_UNIT;
          if (needed > capacity) {
            if (ptr !== 0) exports.tw_free(ptr);
            ptr = 0;
            ptr = exports.tw_alloc(needed);
            if (ptr === 0) throw new Error('engine.wasm is out of memory');
            capacity = needed;
          }
          // The view is taken afresh each time: feeding can grow (and so replace) the memory.
          const { written } = this.encoder.encodeInto(
            text.substring(start, end),
            new Uint8Array(exports.memory.buffer, ptr, capacity),
          );
          exports.tw_transcript_feed(handle, ptr, written);
          start = end;
        }
      } finally {
        if (ptr !== 0) exports.tw_free(ptr);
      }
    });
  }

  private start(): void {
    let memory: WebAssembly.Memory | undefined;
    const instance = new WebAssembly.Instance(this.module, {
      env: calendarImports(),
      wasi_snapshot_preview1: wasiImports(this.module, () => {
        if (memory === undefined) throw new Error('engine.wasm memory is not ready');
        return memory;
      }),
    });
    this.exports = instance.exports as unknown as Exports;
    memory = this.exports.memory;
    this.exports._initialize();
    this.generationCounter++;
  }

  private output(exports: Exports): string {
    const ptr = exports.tw_output_ptr();
    const len = exports.tw_output_len();
    return this.decoder.decode(new Uint8Array(exports.memory.buffer, ptr, len));
  }
}

/** Where the piece that starts at `start` ends: just after a line feed, or at the text's end. */
function pieceEnd(text: string, start: number): number {
  const limit = start + PIECE_UNITS;
  if (limit >= text.length) return text.length;
  const lastFeed = text.lastIndexOf('\n', limit - 1);
  if (lastFeed >= start) return lastFeed + 1;
  // One line longer than a piece: it goes whole.
  const nextFeed = text.indexOf('\n', limit);
  return nextFeed < 0 ? text.length : nextFeed + 1;
}

class WasmEngine implements Engine {
  readonly coachConfig: CoachConfig;
  readonly coaching: Coaching;

  constructor(private readonly bridge: Bridge) {
    this.coachConfig = JSON.parse(bridge.callText('tw_coach_config', [], [])) as CoachConfig;
    this.coaching = new WasmCoaching(bridge);
  }

  builtInModels(): ModelPrice[] {
    return JSON.parse(this.bridge.callText('tw_built_in_models', [], [])) as ModelPrice[];
  }

  isSdkSession(summary: SessionSummary): boolean {
    const entrypoint = summary.entrypoint ?? '';
    const hasEntrypoint = summary.entrypoint === null ? 0 : 1;
    return this.bridge.withInputs(
      [entrypoint],
      (exports, pairs) => exports.tw_is_sdk_session(...pairs, hasEntrypoint) === 1,
    );
  }

  analysisKey(models: readonly ModelPrice[], config: CoachConfig): string {
    return this.bridge.callText('tw_analysis_key', [], [JSON.stringify(models), JSON.stringify(config)]);
  }

  summarize(
    content: string,
    entry: TranscriptInfo,
    models: readonly ModelPrice[],
    config: CoachConfig,
  ): SessionSummary {
    return this.withTranscript(content, (feed) => feed.summarize(entry, models, config));
  }

  assembleTurns(content: string): Turn[] {
    return this.withTranscript(content, (feed) => feed.turns());
  }

  parseTranscript(content: string): ParsedTranscript {
    return this.withTranscript(content, (feed) => feed.parsed());
  }

  openTranscript(): TranscriptFeed {
    return new WasmTranscriptFeed(this.bridge);
  }

  memoryBytes(): number {
    return this.bridge.run((exports) => exports.memory.buffer.byteLength);
  }

  private withTranscript<T>(content: string, use: (feed: TranscriptFeed) => T): T {
    const feed = this.openTranscript();
    try {
      feed.feed(content);
      return use(feed);
    } finally {
      feed.close();
    }
  }
}

class WasmTranscriptFeed implements TranscriptFeed {
  private handle: number;
  private readonly generation: number;

  constructor(private readonly bridge: Bridge) {
    this.handle = bridge.run((exports) => exports.tw_transcript_open());
    this.generation = bridge.generation;
  }

  feed(completeLines: string): void {
    this.bridge.feed(this.live(), completeLines);
  }

  parsed(): ParsedTranscript {
    return JSON.parse(this.bridge.callText('tw_transcript_parsed', [this.live()], [])) as ParsedTranscript;
  }

  turns(): Turn[] {
    return JSON.parse(this.bridge.callText('tw_transcript_turns', [this.live()], [])) as Turn[];
  }

  summarize(entry: TranscriptInfo, models: readonly ModelPrice[], config: CoachConfig): SessionSummary {
    const text = this.bridge.callText(
      'tw_transcript_summary',
      [this.live()],
      [JSON.stringify(entry), JSON.stringify(models), JSON.stringify(config)],
    );
    return JSON.parse(text) as SessionSummary;
  }

  close(): void {
    if (this.handle === 0) return;
    const handle = this.handle;
    this.handle = 0;
    if (this.bridge.generation === this.generation) {
      this.bridge.run((exports) => exports.tw_transcript_close(handle));
    }
  }

  private live(): number {
    if (this.handle === 0) throw new Error('the transcript feed is closed');
    if (this.bridge.generation !== this.generation) {
      throw new Error('the transcript feed was lost when engine.wasm restarted');
    }
    return this.handle;
  }
}

// ---- Coaching: rules and findings, scores and grades, usage statistics, live signals ----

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

/**
 * The coaching computations of engine.wasm. `sessions` with `config` is the rules' context:
 * the history in ascending start time (or one live session) and the fixed thresholds. `now` is
 * the caller's clock reading in ms since the Unix epoch; local dates follow the page's zone.
 */
export interface Coaching {
  /** The seven rules in registry order. */
  rules(): CoachRuleInfo[];
  /** Every rule's findings, most wasted tokens first (ties keep rule order). */
  collectFindings(sessions: readonly SessionSummary[], config: CoachConfig): Finding[];
  /** Each session's score from 0 to 100 (null when no rule judges it), in session order. */
  sessionScores(sessions: readonly SessionSummary[], config: CoachConfig): (number | null)[];
  /** "A" to "F" for a score, "—" for none. */
  gradeText(score: number | null): string;
  /** The recency-weighted mean of the session scores; null when nothing weighs. */
  hygieneScore(sessions: readonly SessionSummary[], config: CoachConfig, now: number): number | null;
  weekTotals(sessions: readonly SessionSummary[], now: number): WeekTotals;
  /** "▲ 20% vs last week", "▼ 12% vs last week" or "first week of data". */
  weekChangeText(totals: WeekTotals): string;
  /** Tokens of each of the last 30 local days, each session counted on the day it ended. */
  dailyUsage(sessions: readonly SessionSummary[], now: number): DailyUsage;
  /** US dollars of wasted tokens at the "opus" row's input price (5 per million without one). */
  wasteCostUsd(wastedTokens: number, models: readonly ModelPrice[]): number;
  liveReport(session: LiveSession, now: number): LiveReport;
}

class WasmCoaching implements Coaching {
  constructor(private readonly bridge: Bridge) {}

  rules(): CoachRuleInfo[] {
    return this.json('tw_coach_rules', [], []) as CoachRuleInfo[];
  }

  collectFindings(sessions: readonly SessionSummary[], config: CoachConfig): Finding[] {
    return this.json('tw_collect_findings', [], [sessions, config]) as Finding[];
  }

  sessionScores(sessions: readonly SessionSummary[], config: CoachConfig): (number | null)[] {
    return this.json('tw_session_scores', [], [sessions, config]) as (number | null)[];
  }

  gradeText(score: number | null): string {
    return this.bridge.callText('tw_grade_text', [score ?? 0, score === null ? 0 : 1], []);
  }

  hygieneScore(sessions: readonly SessionSummary[], config: CoachConfig, now: number): number | null {
    return this.json('tw_hygiene_score', [now], [sessions, config]) as number | null;
  }

  weekTotals(sessions: readonly SessionSummary[], now: number): WeekTotals {
    return this.json('tw_week_totals', [now], [sessions]) as WeekTotals;
  }

  weekChangeText(totals: WeekTotals): string {
    return this.bridge.callText('tw_week_change_text', [totals.thisWeekTokens, totals.lastWeekTokens], []);
  }

  dailyUsage(sessions: readonly SessionSummary[], now: number): DailyUsage {
    return this.json('tw_daily_usage', [now], [sessions]) as DailyUsage;
  }

  wasteCostUsd(wastedTokens: number, models: readonly ModelPrice[]): number {
    return this.json('tw_waste_cost_usd', [wastedTokens], [models]) as number;
  }

  liveReport(session: LiveSession, now: number): LiveReport {
    return this.json('tw_live_report', [now], [session]) as LiveReport;
  }

  /** Calls an export with numbers, then records as JSON; parses its JSON result. */
  private json(name: ExportFunction, leading: readonly number[], records: readonly unknown[]): unknown {
    const inputs = records.map((record) => JSON.stringify(record));
    return JSON.parse(this.bridge.callText(name, leading, inputs));
  }
}

// The coaching exports, merged into the module's export list.
interface Exports {
  tw_coach_rules: WasmFunction;
  tw_collect_findings: WasmFunction;
  tw_session_scores: WasmFunction;
  tw_grade_text: WasmFunction;
  tw_hygiene_score: WasmFunction;
  tw_week_totals: WasmFunction;
  tw_week_change_text: WasmFunction;
  tw_daily_usage: WasmFunction;
  tw_waste_cost_usd: WasmFunction;
  tw_live_report: WasmFunction;
}

export interface Engine {
  /** The coaching computations. */
  readonly coaching: Coaching;
}
