// Test doubles for the history scan: a projects folder held in memory behind the backend
// interface, whose stand-in for the host's engine reads a transcript's start time from its
// text, and the page engine's analysis key.
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { TranscriptAnalyser } from '../history/historyScanner';
import type { SessionSummary, TranscriptInfo } from '../records';

export function summaryFixture(fields: Partial<SessionSummary> = {}): SessionSummary {
  return {
    sessionId: 's',
    project: 'p',
    path: '/p/s.jsonl',
    entrypoint: 'cli',
    startTs: 0,
    endTs: 0,
    durationMs: 0,
    turnCount: 0,
    models: [],
    callModels: [],
    usage: { input: 0, output: 0, cacheRead: 0, cacheWrite: 0, cacheWrite5m: 0, cacheWrite1h: 0 },
    totalTokens: 0,
    sidechainTokens: 0,
    peakContextTokens: 0,
    contextWindow: 200_000,
    cacheHitRatio: 1,
    estCostUsd: 0,
    compactionCount: 0,
    coldGapCount: 0,
    coldGapRewriteTokens: 0,
    megaPasteCount: 0,
    megaPasteTotalChars: 0,
    turnsOverThreshold: 0,
    excessContextTokens: 0,
    firstTurnCacheWrite: 0,
    skipped: 0,
    totalLines: 0,
    fileSize: 0,
    mtimeMs: 0,
    parentSessionId: null,
    callLog: '',
    ...fields,
  };
}

/** A transcript's text for the fake analyser: one line per turn, from `startTs` on. */
export function transcriptText(startTs: number, turns = 1, entrypoint = 'cli'): string {
  return Array.from({ length: turns }, (_, i) => `${JSON.stringify({ ts: startTs + i, entrypoint })}\n`).join('');
}

export interface FakeHistory extends TranscriptBackend {
  /** Writes (or rewrites) a transcript; the listing gives its size and modification time. */
  write(project: string, sessionId: string, content: string, mtimeMs?: number): string;
  /** Deletes a transcript, as Claude Code's clean-up does. */
  remove(path: string): void;
  /** Makes reading `path` fail with `text`, as the host's path guard does. */
  refuse(path: string, text: string): void;
  /** Every file summarize_transcripts analysed so far, by path. */
  readonly analysed: string[];
  /** The entry count of each summarize_transcripts call so far. */
  readonly batches: number[];
  /** Per list_transcripts_since call so far: whether the entries crossed or were left out. */
  readonly listings: ('entries' | 'unchanged')[];
}

export function fakeHistory(): FakeHistory {
  const files = new Map<string, { info: TranscriptInfo; content: string }>();
  const refusals = new Map<string, string>();
  const analysed: string[] = [];
  const batches: number[] = [];
  const listings: ('entries' | 'unchanged')[] = [];
  const utf8 = new TextEncoder();
  const listed = () => [...files.values()].map((file) => ({ ...file.info }));
  return {
    analysed,
    batches,
    listings,
    write(project, sessionId, content, mtimeMs = 1_000) {
      // A session id "s1/subagents/agent-1" writes a subagent's transcript of session s1.
      const path = `/home/u/.claude/projects/${project}/${sessionId}.jsonl`;
      files.set(path, { info: { path, project, sessionId, size: utf8.encode(content).length, mtimeMs }, content });
      return path;
    },
    remove(path) {
      files.delete(path);
    },
    refuse(path, text) {
      refusals.set(path, text);
    },
    async listTranscripts() {
      return listed();
    },
    async listTranscriptsSince(digest) {
      // The host digests the listing's text; here the text stands for its digest.
      const entries = listed();
      const text = JSON.stringify(entries);
      listings.push(text === digest ? 'unchanged' : 'entries');
      return text === digest ? { digest } : { digest: text, entries };
    },
    async summarizeTranscripts(entries) {
      batches.push(entries.length);
      return entries.map((entry) => {
        analysed.push(entry.path);
        const file = files.get(entry.path);
        return refusals.get(entry.path) ?? (file === undefined ? 'path not found: No such file or directory' : summarizeText(file.content, entry));
      });
    },
    async transcriptTurns(path) {
      const refusal = refusals.get(path);
      if (refusal !== undefined) throw refusal;
      if (!files.has(path)) throw 'path not found: No such file or directory';
      // The stand-in engine summarises without assembling turns.
      return [];
    },
    async projectsRoot() {
      return '~/.claude/projects';
    },
    // No call anywhere: the stand-in engine logs none.
    async usageReport() {
      const week = { totalTokens: 0, costUsd: 0, byFamily: {} };
      return { usage: { windows: [], current: null, week }, windowLimit: null, weekLimit: null, tail: { since: 0, sources: [] } };
    },
  };
}

/**
 * The page engine's analysis key, as the engine writes it, and a re-pricing that finds no
 * summary holding what it takes (a test of re-pricing brings its own).
 */
export const fakeAnalyser: TranscriptAnalyser = {
  analysisKey: (models, config) => JSON.stringify({ models, config }),
  repriceSummaries: (summaries) => summaries.map(() => null),
};

/** Summarises a transcriptText: its first line gives the start and entrypoint, its lines are the turns. */
export function summarizeText(content: string, entry: TranscriptInfo): SessionSummary {
  const lines = content.split('\n').filter((line) => line !== '');
  const first = lines.length === 0 ? { ts: 0, entrypoint: null } : (JSON.parse(lines[0]) as { ts: number; entrypoint: string });
  return summaryFixture({
    entrypoint: first.entrypoint,
    sessionId: entry.sessionId,
    project: entry.project,
    path: entry.path,
    startTs: first.ts,
    turnCount: lines.length,
    fileSize: entry.size,
    mtimeMs: entry.mtimeMs,
    // A subagent's transcript, <project>/<session>/subagents/<agent>.jsonl, names its session.
    parentSessionId: /\/([^/]+)\/subagents\//.exec(entry.path)?.[1] ?? null,
  });
}
