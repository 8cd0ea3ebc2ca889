import { describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import type { CoachConfig, ModelPrice, SessionSummary } from '../records';
import { fakeAnalyser, fakeHistory, summaryFixture, transcriptText } from '../testing/fakeHistory';
import { memoryStorage } from '../testing/fakeSettingsStore';
import { createAnalysisCache, type AnalysisCache } from './analysisCache';
import { HISTORY_KEY, recordKey, SUBAGENTS_KEY, type CacheRecord, type HistoryRecord } from './cacheRecord';
import { HistoryScanner, startHistoryReads } from './historyScanner';
import type { TranscriptBackend } from './transcriptBackend';

const config = { megaPasteChars: 15_000, marathonContextPct: 0.7 } as CoachConfig;
const row: ModelPrice = {
  match: 'opus',
  name: 'Opus',
  contextWindow: 200_000,
  inputPerMTok: 5,
  outputPerMTok: 25,
  cacheWrite5mPerMTok: 6.25,
  cacheWrite1hPerMTok: 10,
  cacheReadPerMTok: 0.5,
};

function setup() {
  const history = fakeHistory();
  const kv = createAnalysisCache(new IDBFactory());
  const hints = memoryStorage();
  const newScanner = (
    store: AnalysisCache = kv,
    models: ModelPrice[] = [row],
    backend: TranscriptBackend = history,
    keepRemoved = true,
  ) => new HistoryScanner(backend, store, models, config, fakeAnalyser, hints, keepRemoved);
  const scan = async (models: ModelPrice[] = [row], store: AnalysisCache = kv) => {
    const scanner = newScanner(store, models);
    const found = await scanner.loadAll();
    await scanner.store();
    return found;
  };
  return { history, kv, hints, newScanner, scan };
}

describe('HistoryScanner.loadAll', () => {
  it('has the host analyse a new file, stores it, and serves it from the store next time', async () => {
    const { history, kv, scan } = setup();
    const path = history.write('p', 'a', transcriptText(500, 3));

    const first = await scan();
    expect(history.analysed).toEqual([path]);
    expect(first.map((s) => [s.sessionId, s.startTs, s.turnCount])).toEqual([['a', 500, 3]]);
    expect(await kv.get(recordKey(path))).toEqual({
      analysisKey: JSON.stringify({ models: [row], config }),
      summary: first[0],
    });

    expect(await scan()).toEqual(first);
    expect(history.analysed).toHaveLength(1);
  });

  it.each([
    ['its size changed', (h: ReturnType<typeof fakeHistory>) => h.write('p', 'a', transcriptText(500, 4))],
    ['its modification time changed', (h: ReturnType<typeof fakeHistory>) => h.write('p', 'a', transcriptText(500), 2_000)],
  ])('analyses a file whole again when %s', async (_, change) => {
    const { history, scan } = setup();
    const path = history.write('p', 'a', transcriptText(500));
    await scan();
    change(history);
    const [summary] = await scan();
    expect(history.analysed).toEqual([path, path]);
    expect(summary).toMatchObject({ fileSize: (await history.listTranscripts())[0].size });
  });

  it('analyses every file again under another model list and rewrites its record', async () => {
    const { history, kv, scan } = setup();
    const path = history.write('p', 'a', transcriptText(500));
    await scan();
    const repriced = [{ ...row, outputPerMTok: 30 }];
    await scan(repriced);
    expect(history.analysed).toHaveLength(2);
    expect(await kv.get(recordKey(path))).toMatchObject({
      analysisKey: JSON.stringify({ models: repriced, config }),
    });
  });

  it.each([
    ['the history record', false],
    ['the files\' own records', true],
  ])('re-prices what %s holds under new rates where the summaries allow it, and analyses the rest', async (_, perFileOnly) => {
    const { history, kv, scan } = setup();
    const a = history.write('p', 'a', transcriptText(500));
    const b = history.write('p', 'b', transcriptText(600));
    await scan();
    if (perFileOnly) await kv.set(HISTORY_KEY, undefined);
    const dearer = [{ ...row, inputPerMTok: 10 }];
    // A stand-in engine that re-prices session a alone.
    const analyser = {
      ...fakeAnalyser,
      repriceSummaries: (summaries: readonly SessionSummary[]) =>
        summaries.map((s) => (s.sessionId === 'a' ? { ...s, estCostUsd: 99 } : null)),
    };
    const scanner = new HistoryScanner(history, kv, dearer, config, analyser, memoryStorage(), true);
    const found = await scanner.loadAll();
    await scanner.store();
    expect(history.analysed).toEqual([a, b, b]);
    expect(found.find((s) => s.path === a)?.estCostUsd).toBe(99);
    // Stored under the new rates: the next scan under them serves both.
    const again = await scan(dearer);
    expect(history.analysed).toEqual([a, b, b]);
    expect(again.find((s) => s.path === a)?.estCostUsd).toBe(99);

    // Under other thresholds a summary may count otherwise: analysed afresh, never re-priced.
    const stricter = new HistoryScanner(history, kv, [row], { ...config, megaPasteChars: 1 }, analyser, memoryStorage(), true);
    await stricter.loadAll();
    expect(history.analysed).toEqual([a, b, b, a, b]);
  });

  // Each stored value matches the file in key, size and time; only its form can make it a miss.
  it.each([
    ['a well-formed record', (good: CacheRecord): unknown => good, false],
    ['a text', () => 'not a record', true],
    ['a record without usage', (good: CacheRecord) => ({ ...good, summary: { ...good.summary, usage: undefined } }), true],
    ['a record whose key is not a text', (good: CacheRecord) => ({ ...good, analysisKey: 7 }), true],
    ['a record without summary', (good: CacheRecord) => ({ analysisKey: good.analysisKey }), true],
    ['a summary without sessionId', (good: CacheRecord) => ({ ...good, summary: { ...good.summary, sessionId: 1 } }), true],
  ])('under a record key, %s is replaced: %s', async (_, stored, replaced) => {
    const { history, kv, scan } = setup();
    const path = history.write('p', 'a', transcriptText(500));
    const [entry] = await history.listTranscripts();
    const good: CacheRecord = {
      analysisKey: JSON.stringify({ models: [row], config }),
      summary: summaryFixture({ path, fileSize: entry.size, mtimeMs: entry.mtimeMs }),
    };
    await kv.set(recordKey(path), stored(good));

    const [summary] = await scan();
    expect(history.analysed).toEqual(replaced ? [path] : []);
    expect(await kv.get(recordKey(path))).toEqual({ analysisKey: good.analysisKey, summary });
  });

  it('yields nothing for an empty listing and writes nothing, even when the store cannot be read', async () => {
    const { scan } = setup();
    const writes: string[] = [];
    const watched: AnalysisCache = {
      get: () => Promise.reject(new Error('store read')),
      getMany: () => Promise.reject(new Error('store read')),
      set: async (key) => void writes.push(key),
      setMany: async (entries) => void writes.push(...entries.map(([key]) => key)),
    };
    expect(await scan([row], watched)).toEqual([]);
    expect(writes).toEqual([]);
  });

  it('leaves out a file it cannot read and names it with the reason, keeping the others', async () => {
    const { history, kv, newScanner } = setup();
    history.write('p', 'a', transcriptText(100));
    const refused = history.write('p', 'b', transcriptText(200));
    history.refuse(refused, 'path is outside the Claude projects directory');
    const missing = history.write('p', 'c', transcriptText(300));
    history.refuse(missing, 'path not found: No such file or directory');
    const last = history.write('p', 'd', transcriptText(400));

    const scanner = newScanner();
    expect((await scanner.loadAll()).map((s) => s.sessionId)).toEqual(['a', 'd']);
    expect(scanner.skipped).toEqual([
      { path: refused, reason: 'path is outside the Claude projects directory' },
      { path: missing, reason: 'path not found: No such file or directory' },
    ]);
    await scanner.store();
    expect(await kv.get(recordKey(last))).toBeDefined();
    expect(await kv.get(recordKey(refused))).toBeUndefined();

    // The next scan tries them again, so their listing crosses again.
    const again = newScanner();
    await again.loadAll();
    expect(again.skipped.map((file) => file.path)).toEqual([refused, missing]);
    expect(history.listings).toEqual(['entries', 'entries']);
  });

  it('serves an unchanged history from its one history record without the listing, reads per-file records only for the rest, and writes only when told', async () => {
    const { history, kv, newScanner, scan } = setup();
    history.write('p', 'a', transcriptText(100));
    await scan();
    history.write('p', 'b', transcriptText(200));
    history.write('p', 'c', transcriptText(300));
    const calls: string[] = [];
    const counted: AnalysisCache = {
      get: (key) => (calls.push(`get ${key}`), kv.get(key)),
      set: (key, value) => (calls.push(`set ${key}`), kv.set(key, value)),
      getMany: (keys) => (calls.push(`getMany ${keys.length}`), kv.getMany(keys)),
      setMany: (entries) => (calls.push(`setMany ${entries.length}`), kv.setMany(entries)),
    };
    const progress: number[][] = [];
    const scanner = () => newScanner(counted);

    const first = scanner();
    const summaries = await first.loadAll((done, total) => progress.push([done, total]));
    expect(summaries.map((s) => s.sessionId)).toEqual(['a', 'b', 'c']);
    expect(calls).toEqual([`get ${HISTORY_KEY}`, `get ${SUBAGENTS_KEY}`, 'getMany 2']);
    await first.store();
    expect(calls).toEqual([
      `get ${HISTORY_KEY}`,
      `get ${SUBAGENTS_KEY}`,
      'getMany 2',
      `set ${SUBAGENTS_KEY}`,
      `set ${HISTORY_KEY}`,
      'setMany 2',
    ]);
    expect(history.batches).toEqual([1, 2]);
    expect(progress).toEqual([[1, 3], [3, 3]]);

    calls.length = 0;
    const second = scanner();
    expect(await second.loadAll()).toEqual(summaries);
    await second.store();
    // Nothing was kept with the record, so the subagents' part is read as well.
    expect(calls).toEqual([`get ${HISTORY_KEY}`, `get ${SUBAGENTS_KEY}`]);
    expect(history.batches).toEqual([1, 2]);
    expect(history.listings).toEqual(['entries', 'entries', 'unchanged']);
  });

  it('takes the reads started before the engine was in instead of making its own', async () => {
    const { history, kv, hints, newScanner, scan } = setup();
    history.write('p', 'a', transcriptText(100));
    await scan();
    const listed = history.listings.length;
    const calls: string[] = [];
    const counted: AnalysisCache = { ...kv, get: (key) => (calls.push(`get ${key}`), kv.get(key)) };

    const early = startHistoryReads(history, counted, hints);
    expect(calls).toEqual([`get ${HISTORY_KEY}`]);
    const found = await newScanner(counted).loadAll(undefined, undefined, early);
    expect(found.map((s) => s.sessionId)).toEqual(['a']);
    // Only the subagents' part is read after the engine, since nothing was kept with the record.
    expect(calls).toEqual([`get ${HISTORY_KEY}`, `get ${SUBAGENTS_KEY}`]);
    expect(history.listings.slice(listed)).toEqual(['unchanged']);
  });

  it('keeps the subagents\' summaries apart, which a start the history record serves whole never reads', async () => {
    const { history, kv, newScanner } = setup();
    history.write('p', 's1', transcriptText(100));
    history.write('p', 's1/subagents/agent-1', transcriptText(150));
    history.write('p', 's2', transcriptText(200));
    const reads: string[] = [];
    const counted: AnalysisCache = { ...kv, get: (key) => (reads.push(key), kv.get(key)) };
    const scan = async () => {
      const scanner = newScanner(counted);
      const found = await scanner.loadAll(undefined, (kept) => kept !== undefined);
      if (scanner.coaching === undefined) scanner.keep({ made: found.length });
      await scanner.store();
      return { ids: found.map((s) => s.sessionId), served: scanner.recordServes, tally: scanner.tally };
    };

    const first = await scan();
    expect(first).toMatchObject({ ids: ['s1', 's2', 's1/subagents/agent-1'], served: 2, tally: { files: 3, hits: 0 } });
    reads.length = 0;
    const warm = await scan();
    expect(warm).toEqual({ ids: ['s1', 's2'], served: 2, tally: { ...first.tally, hits: 3 } });
    expect(reads).toEqual([HISTORY_KEY]);
    // A changed listing reads the subagents' part too, and serves their files from it.
    history.write('p', 's3', transcriptText(300));
    expect((await scan()).ids).toEqual(['s1', 's2', 's3', 's1/subagents/agent-1']);
    expect(history.analysed.filter((path) => path.includes('agent-1'))).toHaveLength(1);
  });

  it('reads the subagents\' part as well when what was kept with the record does not serve', async () => {
    const { history, newScanner } = setup();
    history.write('p', 's1', transcriptText(100));
    history.write('p', 's1/subagents/agent-1', transcriptText(150));
    const first = newScanner();
    await first.loadAll();
    first.keep({ made: 'by another build' });
    await first.store();

    const again = newScanner();
    expect((await again.loadAll(undefined, () => false)).map((s) => s.sessionId)).toEqual(['s1', 's1/subagents/agent-1']);
    expect(again.coaching).toBeUndefined();
    expect(history.listings).toEqual(['entries', 'unchanged']);
    expect(history.analysed).toHaveLength(2);
  });

  it('keeps what the caller made of a result with the history record, for the scans the record serves whole', async () => {
    const { history, newScanner } = setup();
    history.write('p', 'a', transcriptText(100));
    history.write('p', 'b', transcriptText(200));
    const scanned = async (made?: unknown) => {
      const scanner = newScanner();
      const found = await scanner.loadAll(undefined, (kept) => kept !== undefined);
      if (made !== undefined) scanner.keep(made);
      await scanner.store();
      return { found, coaching: scanner.coaching };
    };

    const first = await scanned({ made: 1 });
    expect(first.coaching).toBeUndefined();
    expect(await scanned()).toEqual({ found: first.found, coaching: { made: 1 } });
    history.write('p', 'b', transcriptText(200, 2));
    expect((await scanned({ made: 2 })).coaching).toBeUndefined();
    expect((await scanned()).coaching).toEqual({ made: 2 });
  });

  it.each([
    ['is missing', async (kv: AnalysisCache) => kv.set(HISTORY_KEY, undefined)],
    ['is foreign', async (kv: AnalysisCache) => kv.set(HISTORY_KEY, { analysisKey: 'other', summaries: 'no' })],
    ['lacks a file', async (kv: AnalysisCache) => {
      const { analysisKey, summaries } = (await kv.get(HISTORY_KEY)) as HistoryRecord;
      await kv.set(HISTORY_KEY, { analysisKey, summaries: summaries.slice(1) });
    }],
    ['was made from another listing', async (kv: AnalysisCache) => {
      const held = (await kv.get(HISTORY_KEY)) as HistoryRecord;
      await kv.set(HISTORY_KEY, { ...held, listingDigest: 'another' });
    }],
  ])('lists in full and serves the files from the store when the history record %s, and rewrites it', async (_, damage) => {
    const { history, kv, scan } = setup();
    history.write('p', 'a', transcriptText(100));
    history.write('p', 'b', transcriptText(200));
    const first = await scan();
    await damage(kv);

    expect(await scan()).toEqual(first);
    expect(history.analysed).toHaveLength(2);
    expect(history.listings).toEqual(['entries', 'unchanged', 'entries']);
    const { digest: listingDigest } = await history.listTranscriptsSince('');
    expect(await kv.get(HISTORY_KEY)).toEqual({
      analysisKey: JSON.stringify({ models: [row], config }),
      summaries: first,
      removed: [],
      listedFiles: 2,
      listedBytes: first.reduce((sum, s) => sum + s.fileSize, 0),
      listingDigest,
    });
  });

  it('keeps the sessions whose transcripts were deleted, under any model list, until the setting drops them', async () => {
    const { history, newScanner } = setup();
    history.write('p', 'a', transcriptText(100));
    const gone = history.write('p', 'b', transcriptText(200));
    const scanned = async (keepRemoved = true, models = [row]) => {
      const scanner = newScanner(undefined, models, undefined, keepRemoved);
      const found = await scanner.loadAll();
      await scanner.store();
      return { ids: found.map((s) => s.sessionId), removed: scanner.removed.map((s) => s.path) };
    };
    await scanned();
    history.remove(gone);

    expect(await scanned()).toEqual({ ids: ['a', 'b'], removed: [gone] });
    // Served whole by the record the last scan wrote, the removed one included.
    expect(await scanned()).toEqual({ ids: ['a', 'b'], removed: [gone] });
    // A price edit analyses the listed files again; a deleted one keeps its figures.
    expect(await scanned(true, [{ ...row, outputPerMTok: 30 }])).toEqual({ ids: ['a', 'b'], removed: [gone] });
    expect(history.analysed.filter((path) => path === gone)).toHaveLength(1);

    expect(await scanned(false, [{ ...row, outputPerMTok: 30 }])).toEqual({ ids: ['a'], removed: [] });
    expect(await scanned(true, [{ ...row, outputPerMTok: 30 }])).toEqual({ ids: ['a'], removed: [] });
  });

  it('lists a transcript that comes back instead of keeping its old summary', async () => {
    const { history, newScanner } = setup();
    const path = history.write('p', 'a', transcriptText(100));
    const scan = async () => {
      const scanner = newScanner();
      const found = await scanner.loadAll();
      await scanner.store();
      return { found, removed: scanner.removed };
    };
    await scan();
    history.remove(path);
    await scan();
    history.write('p', 'a', transcriptText(100, 2));
    const { found, removed } = await scan();
    expect(found.map((s) => s.turnCount)).toEqual([2]);
    expect(removed).toEqual([]);
  });

  it('fails with the failed analysis and keeps the records of the batches before it', async () => {
    const { history, kv, newScanner } = setup();
    const paths = Array.from({ length: 300 }, (_, i) => history.write('p', `s${i}`, transcriptText(i)));
    const failing: TranscriptBackend = {
      ...history,
      summarizeTranscripts: (entries, models, cfg) =>
        history.batches.length === 1 ? Promise.reject(new Error('the host went away')) : history.summarizeTranscripts(entries, models, cfg),
    };
    const scanner = newScanner(kv, [row], failing);
    await expect(scanner.loadAll()).rejects.toThrow('the host went away');
    expect(history.batches).toEqual([256]);
    await scanner.store();
    expect(await kv.get(recordKey(paths[255]))).toBeDefined();
    expect(await kv.get(recordKey(paths[256]))).toBeUndefined();
  });

  it.each([
    ['cannot be read', { getMany: () => Promise.reject(new Error('Unable to open database file on disk')) }],
    ['refuses a write', { setMany: () => Promise.reject(new Error('QuotaExceededError')) }],
  ])('carries on with every file analysed when the store %s', async (_, broken) => {
    const { history, kv, scan } = setup();
    history.write('p', 'a', transcriptText(100));
    expect(await scan([row], { ...kv, ...broken })).toHaveLength(1);
    expect(history.analysed).toHaveLength(1);
  });
});
