// Test doubles for the live tracker: transcripts that grow in memory behind the backend
// interface, and an engine whose transcript feeds read a one-line-per-turn format.
import type { LiveSession, ModelPrice, ReadChunk } from '../records';
import type { LiveEngine } from '../live/liveTracker';
import type { TranscriptFeed } from '../wasm/engine';
import { summaryFixture } from './fakeHistory';

/** A line of the fake transcript format: an event at `ts` carrying `tokens`. */
export const line = (ts: number, tokens = 1, entrypoint = 'cli') => `${JSON.stringify({ ts, tokens, entrypoint })}\n`;

/**
 * An engine whose feed keeps the lines it was given: a turn per line, the tokens summed and
 * priced at the first row's input price, subagent by folder or SDK entrypoint.
 */
export function fakeLiveEngine() {
  const fed: string[] = [];
  let open = 0;
  const engine: LiveEngine = {
    openTranscript(): TranscriptFeed {
      open++;
      const events: { ts: number; tokens: number; entrypoint: string }[] = [];
      const summary = (path: string, size: number, mtimeMs: number, models: readonly ModelPrice[]) => {
        const tokens = events.reduce((sum, e) => sum + e.tokens, 0);
        return summaryFixture({
          path,
          sessionId: path.split('/').pop()!.replace(/\.jsonl$/, ''),
          entrypoint: events[0]?.entrypoint ?? null,
          turnCount: events.length,
          totalTokens: tokens,
          estCostUsd: tokens * (models[0].inputPerMTok ?? 0),
          fileSize: size,
          mtimeMs,
        });
      };
      return {
        feed(text) {
          fed.push(text);
          for (const l of text.split('\n').filter(Boolean)) events.push(JSON.parse(l));
        },
        parsed: () => ({ events: [], skipped: 0, total: events.length, entrypoint: null, sessionId: null }),
        turns: () => [],
        summarize: (entry, models) => summary(entry.path, entry.size, entry.mtimeMs, models),
        liveSession(path, size, models, _config, now): LiveSession {
          const s = summary(path, size, now, models);
          return {
            path,
            project: s.project,
            isSubagent: path.includes('/subagents/') || s.entrypoint === 'sdk-py',
            turns: [],
            summary: s,
            lastActivityTs: Math.max(0, ...events.map((e) => e.ts ?? 0)),
          };
        },
        close() {
          open--;
        },
      };
    },
  };
  return { engine, fed, openFeeds: () => open };
}

/** Files held in memory, read by byte offset as the host reads them. */
export function fakeFiles() {
  const files = new Map<string, Uint8Array>();
  const reads: string[] = [];
  const utf8 = new TextEncoder();
  return {
    reads,
    append(path: string, text: string): number {
      const old = files.get(path) ?? new Uint8Array();
      const added = utf8.encode(text);
      const all = new Uint8Array(old.length + added.length);
      all.set(old);
      all.set(added, old.length);
      files.set(path, all);
      return all.length;
    },
    replace(path: string, text: string): number {
      files.delete(path);
      return this.append(path, text);
    },
    backend: {
      listTranscripts: async () => [],
      listTranscriptsSince: async () => ({ digest: '[]', entries: [] }),
      async readFrom(path: string, offset: number): Promise<ReadChunk> {
        reads.push(`${path}@${offset}`);
        const bytes = files.get(path);
        if (bytes === undefined) throw 'path not found';
        return { content: new TextDecoder().decode(bytes.subarray(offset)), nextOffset: bytes.length };
      },
      startWatch: async () => {},
    },
  };
}

