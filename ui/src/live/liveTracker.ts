// Follows every transcript that changes while the page is open and publishes the sessions that
// are live. Each followed file keeps its parsed events inside engine.wasm (a transcript feed),
// so a change to a long session reads and parses only the appended bytes, and rebuilding its
// turns and summary never copies the events through JavaScript.

import type { TranscriptBackend, TranscriptChange } from '../history/transcriptBackend';
import type { CoachConfig, LiveSession, ModelPrice } from '../records';
import type { Engine, TranscriptFeed } from '../wasm/engine';

/** What the tracker needs of the engine. */
export type LiveEngine = Pick<Engine, 'openTranscript'>;

/** What the tracker knows of one followed file; its events, line counts and entrypoint are the feed's. */
interface TailState {
  /** Byte offset where the next read starts. */
  offset: number;
  /** The size the latest handled notification reported; 0 before the first. */
  notifiedSize: number;
  /** Text read after the last line feed: the start of a line not yet complete. */
  remainder: string;
  feed: TranscriptFeed;
  /** The file's current session, once a change of it has been handled. */
  state: LiveSession | null;
}

export interface LiveTrackerOptions {
  backend: Pick<TranscriptBackend, 'readFrom' | 'startWatch'>;
  engine: LiveEngine;
  models: readonly ModelPrice[];
  config: CoachConfig;
  /** Receives every published list: main sessions first, then subagents, latest first in each. */
  onUpdate(sessions: LiveSession[]): void;
  /** ms since the Unix epoch; the system clock unless given. */
  now?: () => number;
}

export class LiveTracker {
  private models: readonly ModelPrice[];
  private readonly now: () => number;
  // A Map keeps insertion order: a tail replaced under its path keeps its place, a path deleted
  // and added again goes to the end.
  private readonly tails = new Map<string, TailState>();
  private queue: Promise<void> = Promise.resolve();

  constructor(private readonly options: LiveTrackerOptions) {
    this.models = options.models;
    this.now = options.now ?? Date.now;
  }

  /** Subscribes to changes and starts the host's watch; resolves once the watch runs. */
  start(): Promise<void> {
    return this.options.backend.startWatch((change) => this.enqueue(change));
  }

  /**
   * Queues one change behind those before it; resolves once it is handled. A failed handling
   * is dropped: the user sees the session again at its next change.
   */
  enqueue({ path, size }: TranscriptChange): Promise<void> {
    this.queue = this.queue.then(() => this.handle(path, size)).catch(() => undefined);
    return this.queue;
  }

  /** Replaces the model list and re-prices every live session without reading a file. */
  setModels(models: readonly ModelPrice[]): void {
    this.models = models;
    for (const tail of this.tails.values()) {
      if (tail.state === null) continue;
      const { path, project, sessionId, fileSize, mtimeMs } = tail.state.summary;
      tail.state = {
        ...tail.state,
        summary: tail.feed.summarize({ path, project, sessionId, size: fileSize, mtimeMs }, models, this.options.config),
      };
    }
    this.publish();
  }

  private async handle(path: string, size: number): Promise<void> {
    let tail = this.tails.get(path);
    // Smaller than an earlier notification said: the file was truncated or replaced, so it is
    // read afresh. The offset is no measure of that: a notification's size is taken when the
    // watcher sees the change, and the read of an earlier one may already have taken the bytes
    // appended since, so a growing file's notification often lags its offset; counting that
    // as a truncation would read a long session whole again at nearly every line.
    if (tail === undefined || size < tail.notifiedSize) {
      tail?.feed.close();
      tail = { offset: 0, notifiedSize: 0, remainder: '', feed: this.options.engine.openTranscript(), state: null };
      this.tails.set(path, tail);
    }
    tail.notifiedSize = size;
    const chunk = await this.options.backend.readFrom(path, tail.offset);
    // A publish (from setModels) may have dropped the tail while the read was waiting: this
    // change then starts the file afresh.
    if (this.tails.get(path) !== tail) return this.handle(path, size);
    try {
      tail.offset = chunk.nextOffset;
      const joined = tail.remainder + chunk.content;
      const complete = joined.lastIndexOf('\n') + 1;
      tail.remainder = joined.slice(complete);
      if (complete > 0) tail.feed.feed(joined.slice(0, complete));
      tail.state = tail.feed.liveSession(path, size, this.models, this.options.config, this.now());
    } catch (failure) {
      // The offset may already be past lines the engine never took in; reading the file again
      // from the start is the only way its figures come out whole.
      this.forget(path, tail);
      throw failure;
    }
    this.publish();
  }

  private publish(): void {
    const now = this.now();
    const { coldCacheGapMs, coldRestartWindowMs } = this.options.config;
    const live: LiveSession[] = [];
    for (const [path, tail] of this.tails) {
      if (tail.state === null) continue;
      // A subagent's work is over once its cache has gone; a main session may be resumed
      // within the cold-restart window.
      const window = tail.state.isSubagent ? coldCacheGapMs : coldRestartWindowMs;
      if (now - tail.state.lastActivityTs > window) this.forget(path, tail);
      else live.push(tail.state);
    }
    // Array sort is stable: ties keep the map's order.
    live.sort((a, b) => Number(a.isSubagent) - Number(b.isSubagent) || b.lastActivityTs - a.lastActivityTs);
    this.options.onUpdate(live);
  }

  private forget(path: string, tail: TailState): void {
    tail.feed.close();
    if (this.tails.get(path) === tail) this.tails.delete(path);
  }
}
