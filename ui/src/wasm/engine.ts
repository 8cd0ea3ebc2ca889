// The engine facade over engine.wasm: transcripts parsed, assembled into turns and summarised,
// the built-in catalog, the thresholds and the analysis key.

import type {
  CoachConfig,
  LiveSession,
  ModelPrice,
  ParsedTranscript,
  SessionSummary,
  TranscriptInfo,
  Turn,
} from '../records';
import type { Bridge } from './bridge';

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
  /**
   * The session as the live tracker publishes it after a change that reported the file at
   * `size` bytes: project and session id from `path`, the summary stamped with `now`.
   */
  liveSession(path: string, size: number, models: readonly ModelPrice[], config: CoachConfig, now: number): LiveSession;
  close(): void;
}

export interface Engine {
  /** The fixed coaching thresholds. */
  readonly coachConfig: CoachConfig;
  /** A fresh copy of the built-in model catalog. */
  builtInModels(): ModelPrice[];
  /**
   * Whether a value (as JSON.parse gives it) is a valid published model list: a whole-number
   * version and a non-empty list of rows that all have their form.
   */
  isValidPublishedModelList(document: unknown): boolean;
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

export function createEngine(bridge: Bridge): Engine {
  const openTranscript = (): TranscriptFeed => new WasmTranscriptFeed(bridge);
  function withTranscript<T>(content: string, use: (feed: TranscriptFeed) => T): T {
    const feed = openTranscript();
    try {
      feed.feed(content);
      return use(feed);
    } finally {
      feed.close();
    }
  }
  return {
    coachConfig: bridge.callJson<CoachConfig>('tw_coach_config', [], []),
    builtInModels: () => bridge.callJson<ModelPrice[]>('tw_built_in_models', [], []),
    isValidPublishedModelList: (document) =>
      bridge.callJson<boolean>('tw_is_valid_published_model_list', [], [document]),
    analysisKey: (models, config) =>
      bridge.callText('tw_analysis_key', [], [JSON.stringify(models), JSON.stringify(config)]),
    summarize: (content, entry, models, config) =>
      withTranscript(content, (feed) => feed.summarize(entry, models, config)),
    assembleTurns: (content) => withTranscript(content, (feed) => feed.turns()),
    parseTranscript: (content) => withTranscript(content, (feed) => feed.parsed()),
    openTranscript,
    memoryBytes: () => bridge.memoryBytes(),
  };
}

class WasmTranscriptFeed implements TranscriptFeed {
  private handle: number;
  private readonly generation: number;

  constructor(private readonly bridge: Bridge) {
    this.handle = bridge.openTranscript();
    this.generation = bridge.generation;
  }

  feed(completeLines: string): void {
    this.bridge.feed(this.live(), completeLines);
  }

  parsed(): ParsedTranscript {
    return this.bridge.callJson('tw_transcript_parsed', [this.live()], []);
  }

  turns(): Turn[] {
    return this.bridge.callJson('tw_transcript_turns', [this.live()], []);
  }

  summarize(entry: TranscriptInfo, models: readonly ModelPrice[], config: CoachConfig): SessionSummary {
    return this.bridge.callJson('tw_transcript_summary', [this.live()], [entry, models, config]);
  }

  liveSession(path: string, size: number, models: readonly ModelPrice[], config: CoachConfig, now: number): LiveSession {
    // The path goes as plain text, not JSON.
    return JSON.parse(
      this.bridge.callText(
        'tw_transcript_live_session',
        [this.live(), now, size],
        [path, JSON.stringify(models), JSON.stringify(config)],
      ),
    ) as LiveSession;
  }

  close(): void {
    if (this.handle === 0) return;
    const handle = this.handle;
    this.handle = 0;
    this.bridge.closeTranscript(handle, this.generation);
  }

  private live(): number {
    if (this.handle === 0) throw new Error('the transcript feed is closed');
    if (this.bridge.generation !== this.generation) {
      throw new Error('the transcript feed was lost when engine.wasm restarted');
    }
    return this.handle;
  }
}
