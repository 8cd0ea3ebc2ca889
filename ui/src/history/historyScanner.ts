import type { Engine } from '../wasm/engine';
import type { CoachConfig, ModelPrice, SessionSummary, TranscriptInfo } from '../records';
import type { AnalysisCache } from './analysisCache';
import { readStored, type KeyValueStorage } from '../settings/storage';
import {
  HISTORY_KEY,
  isSubagentTranscript,
  isWellFormedRecord,
  knownSummaries,
  LISTING_DIGEST_KEY,
  readHistoryRecord,
  recordKey,
  SUBAGENTS_KEY,
  type CacheRecord,
  type HistoryRecord,
} from './cacheRecord';
import type { ListingSince, TranscriptBackend } from './transcriptBackend';

/**
 * The analysis the scan asks of the page's engine: the key its records are stored under, and
 * the re-pricing of records made under other rates.
 */
export type TranscriptAnalyser = Pick<Engine, 'analysisKey' | 'repriceSummaries'>;

/** How far a scan is: `done` of `total` listed files have their summary. */
export type ScanProgress = (done: number, total: number) => void;

/** What a scan went through: the listed files, their bytes, and how many the store served. */
export interface ScanTally {
  files: number;
  bytes: number;
  hits: number;
}

/** A listed file the scan could not analyse, with the host's reason. */
export interface SkippedFile {
  path: string;
  reason: string;
}

// The host analyses each batch on all its cores; a batch's bytes bound how long the page waits
// between progress reports and between store writes, and its count bounds the reply's size.
const BATCH_BYTES = 64 * 1024 * 1024;
const BATCH_FILES = 256;
// With later batches already asked for, the host's cores work on them while a reply crosses to
// the page and the page takes it in. The host serves the batches it holds in the order they came,
// on one shared thread per core, so those queued behind never delay the first. On a first
// launch the host has parsed the files ahead and each batch costs it a few milliseconds, so
// the round trips are most of the wait, and they overlap only when several are in flight.
const BATCHES_IN_FLIGHT = 8;

/** The listing's misses cut into consecutive batches of indices, in listing order. */
function batchesOf(listing: readonly TranscriptInfo[], misses: readonly number[]): number[][] {
  const batches: number[][] = [];
  let current: number[] = [];
  let bytes = 0;
  for (const index of misses) {
    if (current.length > 0 && (bytes + listing[index].size > BATCH_BYTES || current.length === BATCH_FILES)) {
      batches.push(current);
      current = [];
      bytes = 0;
    }
    current.push(index);
    bytes += listing[index].size;
  }
  if (current.length > 0) batches.push(current);
  return batches;
}

/** True when a stored summary was built from the file as the listing gives it now. */
function describes(summary: SessionSummary, entry: TranscriptInfo): boolean {
  return summary.fileSize === entry.size && summary.mtimeMs === entry.mtimeMs;
}

/**
 * Whether the coaching kept with a history record (see HistoryScanner.keep) serves a scan that
 * yields `count` summaries.
 */
export type KeptCheck = (kept: unknown, count: number) => boolean;

/** What a scan found that the store lacks. */
interface Unstored {
  /** The history record of the scan's result, when the store's is not that already. */
  history?: HistoryRecord;
  /** The subagents' part of the scan's result, when the store's is not that already. */
  subagents?: HistoryRecord;
  /** The listing digest to remember in local storage, once the history record is written. */
  digest?: string;
  batches: [string, CacheRecord][][];
}

/**
 * The two reads a scan starts with, which need neither the engine nor the settings: the history
 * record from the store, and the listing since the digest remembered with it.
 */
export interface HistoryHeadStart {
  held: Promise<unknown>;
  hint: string;
  listed: Promise<ListingSince>;
}

/**
 * Starts a scan's first reads. The page starts them before its engine is in, so that a history
 * the record serves whole is ready when the engine is.
 */
export function startHistoryReads(backend: TranscriptBackend, kv: AnalysisCache, hints: KeyValueStorage): HistoryHeadStart {
  const hint = readStored(hints, LISTING_DIGEST_KEY) ?? '';
  const listed = backend.listTranscriptsSince(hint);
  // Awaited by the scan, which may never come (an engine that fails to load).
  listed.catch(() => {});
  return { held: kv.get(HISTORY_KEY).catch(() => undefined), hint, listed };
}

/**
 * One scan of the whole history under one model list. Files whose stored summary still
 * matches are served from the store; the host analyses the others where they lie, and their
 * records are stored again.
 */
export class HistoryScanner {
  /** Filled in by loadAll as soon as the store has been read. */
  tally: ScanTally = { files: 0, bytes: 0, hits: 0 };
  /** The files loadAll left out, in listing order. */
  skipped: SkippedFile[] = [];
  /**
   * The summaries loadAll kept of transcripts whose files are gone: the last of those it
   * yielded, after the listed ones.
   */
  removed: SessionSummary[] = [];
  /**
   * What the frame kept with the history record (see keep), when that record served the scan
   * whole: the summaries loadAll yielded are then the record's, in its order.
   */
  coaching: unknown = undefined;
  /**
   * How many of the summaries loadAll yielded a later scan that the history record serves
   * whole yields too: the first ones (no subagent's transcript's), which what keep() stores
   * may name by index; it must hold any other whole.
   */
  recordServes = 0;
  /** What loadAll found that the store lacks, kept for store(). */
  private unstored: Unstored = { batches: [] };
  /** The history record of the last loadAll's result. */
  private result?: HistoryRecord;
  /** madeUnderOtherRates' answers by key: thousands of records share a handful of keys. */
  private readonly otherRatesKeys = new Map<string, boolean>();

  constructor(
    private readonly backend: TranscriptBackend,
    private readonly kv: AnalysisCache,
    private readonly models: readonly ModelPrice[],
    private readonly config: CoachConfig,
    private readonly analyser: TranscriptAnalyser,
    /** Local storage, which remembers the digest of the listing behind the history record. */
    private readonly hints: KeyValueStorage,
    /** Sessions whose transcripts were deleted keep their place (the user's setting). */
    private readonly keepRemoved: boolean,
  ) {}

  /**
   * The summary of every listed transcript that could be analysed, in listing order (the
   * coached history orders them): first those that are no subagent's, then, while
   * `keepRemoved`, the summary an earlier scan kept of each transcript that is no longer
   * listed (`removed`), then those of the subagents' transcripts. A file the host cannot read
   * costs that file only: it is left out and named in `skipped`. The store is a cache: when it cannot be read every file
   * is analysed, and a failed write loses only the saving. Only a failed listing or analysis
   * call fails the scan.
   *
   * The store is read in two steps: first the history record, which serves an unchanged
   * history in one read, then the per-file records of the files it does not serve. A history
   * whose listing is the one the record was made from is served without the listing crossing
   * from the host. Such a scan reads the subagents' part too only when `canUseKept` says the
   * coaching kept with the record will not serve (see recordServes). `headStart` holds those
   * first reads when they were started already. Nothing is written here: store() does that.
   */
  async loadAll(
    onProgress: ScanProgress = () => {},
    canUseKept: KeptCheck = () => false,
    headStart: HistoryHeadStart = startHistoryReads(this.backend, this.kv, this.hints),
  ): Promise<SessionSummary[]> {
    // The store opens and yields the history record while the host lists the files; the host
    // leaves the listing out when its digest is the one remembered with the record.
    const { held, hint } = headStart;
    let listed = await headStart.listed;
    const analysisKey = this.analyser.analysisKey(this.models, this.config);
    const stored = await held;
    const record = readHistoryRecord(stored, analysisKey);
    if (listed.entries === undefined) {
      const whole = record?.listingDigest === listed.digest ? await this.servedWhole(record!, canUseKept) : undefined;
      if (whole !== undefined) {
        // The subagents' transcripts may not have been read; they count as the files they were.
        const files = record!.listedFiles ?? record!.summaries.length;
        const bytes = record!.listedBytes ?? record!.summaries.reduce((sum, summary) => sum + summary.fileSize, 0);
        this.tally = { files, bytes, hits: files };
        onProgress(files, files);
        return whole;
      }
      // The records are not the ones the digest was remembered with.
      listed = await this.backend.listTranscriptsSince('');
    }
    // Not served whole: the subagents' summaries serve their files too.
    const storedSubagents = await this.kv.get(SUBAGENTS_KEY).catch(() => undefined);
    const subagentRecord = readHistoryRecord(storedSubagents, analysisKey);
    // Records made under other rates serve too, re-priced, where their summaries allow it.
    const repriced =
      record === undefined ? this.repriced([...this.underOtherRates(stored), ...this.underOtherRates(storedSubagents)]) : [];
    const listing = listed.entries ?? [];
    const listedPaths = new Set(listing.map((entry) => entry.path));
    // Whatever key the records were made under: a deleted file cannot be analysed again.
    this.removed = this.keepRemoved
      ? knownSummaries(stored, storedSubagents).filter((summary) => !listedPaths.has(summary.path))
      : [];
    if (listing.length === 0 && stored === undefined) return [];
    const keys = listing.map((entry) => recordKey(entry.path));
    const known = new Map(
      [...(record?.summaries ?? []), ...(subagentRecord?.summaries ?? []), ...repriced].map((summary) => [summary.path, summary]),
    );
    const summaries: (SessionSummary | undefined)[] = listing.map((entry) => {
      const summary = known.get(entry.path);
      return summary !== undefined && describes(summary, entry) ? summary : undefined;
    });
    const unserved = listing.flatMap((_, i) => (summaries[i] === undefined ? [i] : []));
    if (unserved.length > 0) {
      const perFile: unknown[] = await this.kv.getMany(unserved.map((i) => keys[i])).catch(() => []);
      const otherRates: { i: number; summary: SessionSummary }[] = [];
      unserved.forEach((i, j) => {
        const record = perFile[j];
        if (!isWellFormedRecord(record) || !describes(record.summary, listing[i])) return;
        if (record.analysisKey === analysisKey) summaries[i] = record.summary;
        else if (this.madeUnderOtherRates(record.analysisKey)) otherRates.push({ i, summary: record.summary });
      });
      // Re-priced records are stored under this scan's key, as analysed ones are.
      const repriced = otherRates.length === 0 ? [] : this.analyser.repriceSummaries(otherRates.map((o) => o.summary), this.models);
      const records: [string, CacheRecord][] = [];
      otherRates.forEach(({ i }, j) => {
        const summary = repriced[j];
        if (summary === null) return;
        summaries[i] = summary;
        records.push([keys[i], { analysisKey, summary }]);
      });
      if (records.length > 0) this.unstored.batches.push(records);
    }
    const misses = unserved.filter((i) => summaries[i] === undefined);
    let done = listing.length - misses.length;
    this.tally = { files: listing.length, bytes: listing.reduce((sum, entry) => sum + entry.size, 0), hits: done };
    onProgress(done, listing.length);

    // A grown file is analysed again from the start: a summary covers whole files only. The
    // next batch is already being analysed while a reply is taken in, so the host's cores
    // never wait on the page.
    const analyse = (batch: number[]) =>
      this.backend.summarizeTranscripts(
        batch.map((i) => listing[i]),
        this.models,
        this.config,
      );
    const batches = batchesOf(listing, misses);
    const inFlight: Promise<(SessionSummary | string)[]>[] = [];
    const askNext = () => {
      const reply = analyse(batches[inFlight.length]);
      // A batch after a failed one may fail too; only the first failure fails the scan.
      reply.catch(() => {});
      inFlight.push(reply);
    };
    while (inFlight.length < Math.min(BATCHES_IN_FLIGHT, batches.length)) askNext();
    for (const [b, batch] of batches.entries()) {
      const results = await inFlight[b];
      if (inFlight.length < batches.length) askNext();
      const records: [string, CacheRecord][] = [];
      batch.forEach((i, j) => {
        const result = results[j];
        if (typeof result === 'string') {
          this.skipped.push({ path: listing[i].path, reason: result });
          return;
        }
        summaries[i] = result;
        records.push([keys[i], { analysisKey, summary: result }]);
      });
      this.unstored.batches.push(records);
      done += batch.length;
      onProgress(done, listing.length);
    }
    const found = summaries.filter((summary): summary is SessionSummary => summary !== undefined);
    // A left-out file is tried again by the next scan, so its listing must then cross.
    const digest = this.skipped.length === 0 ? listed.digest : undefined;
    const removedPaths = (list: readonly SessionSummary[] | undefined) => (list ?? []).map((summary) => summary.path).join('\n');
    const recordHolds =
      unserved.length === 0 &&
      known.size === listing.length &&
      record?.listingDigest === digest &&
      removedPaths(record?.removed) === removedPaths(this.removed);
    const own = found.filter((summary) => !isSubagentTranscript(summary));
    const subagents = found.filter(isSubagentTranscript);
    this.result = {
      analysisKey,
      summaries: own,
      removed: this.removed,
      listedFiles: this.tally.files,
      listedBytes: this.tally.bytes,
      ...(digest !== undefined ? { listingDigest: digest } : {}),
    };
    if (!recordHolds) {
      this.unstored.history = this.result;
      this.unstored.subagents = { analysisKey, summaries: subagents, ...(digest !== undefined ? { listingDigest: digest } : {}) };
    }
    if ((digest ?? '') !== hint) this.unstored.digest = digest ?? '';
    this.recordServes = own.length + this.removed.length;
    return [...own, ...this.removed, ...subagents];
  }

  /**
   * Whether `key` names an analysis that differs from this scan's in its model rows alone: its
   * summaries were made by this version under these thresholds, and only their prices may be
   * stale.
   */
  private madeUnderOtherRates(key: unknown): key is string {
    if (typeof key !== 'string') return false;
    let answer = this.otherRatesKeys.get(key);
    if (answer === undefined) {
      answer = this.sameAnalysisButRates(key);
      this.otherRatesKeys.set(key, answer);
    }
    return answer;
  }

  private sameAnalysisButRates(key: string): boolean {
    let models: unknown;
    try {
      ({ models } = JSON.parse(key) as { models?: unknown });
    } catch {
      return false;
    }
    return Array.isArray(models) && this.analyser.analysisKey(models as ModelPrice[], this.config) === key;
  }

  /** The summaries of a stored history record made under other rates; none for any other. */
  private underOtherRates(stored: unknown): SessionSummary[] {
    const key = (stored as { analysisKey?: unknown } | undefined)?.analysisKey;
    return this.madeUnderOtherRates(key) ? (readHistoryRecord(stored, key)?.summaries ?? []) : [];
  }

  /** Those of `summaries` that can be re-priced under this scan's rates, re-priced. */
  private repriced(summaries: readonly SessionSummary[]): SessionSummary[] {
    if (summaries.length === 0) return [];
    return this.analyser.repriceSummaries(summaries, this.models).filter((summary): summary is SessionSummary => summary !== null);
  }

  /**
   * The summaries of a history the record serves whole, whose listing is the one it was made
   * from: the record's, with the subagents' part too unless the coaching kept with it serves;
   * undefined when that part is not the record's own.
   */
  private async servedWhole(record: HistoryRecord, canUseKept: KeptCheck): Promise<SessionSummary[] | undefined> {
    const removed = this.keepRemoved ? (record.removed ?? []) : [];
    const served = [...record.summaries, ...removed];
    this.removed = removed;
    this.recordServes = served.length;
    if (removed.length === record.removed?.length && canUseKept(record.coaching, served.length)) {
      this.result = record;
      this.coaching = record.coaching;
      return served;
    }
    const subagents = readHistoryRecord(await this.kv.get(SUBAGENTS_KEY).catch(() => undefined), record.analysisKey);
    if (subagents === undefined || subagents.listingDigest !== record.listingDigest) return undefined;
    // The coaching is made again, over every summary, and kept anew (see keep).
    const { coaching: _, ...rest } = record;
    this.result = { ...rest, removed };
    if (removed.length !== record.removed?.length) this.unstored.history = this.result;
    return [...served, ...subagents.summaries];
  }

  /**
   * Has store() keep `coaching` with the history record of the last loadAll's result: what the
   * caller made of its summaries, in their order, which a later scan the record serves whole
   * finds in `coaching`.
   */
  keep(coaching: unknown): void {
    if (this.result === undefined) return;
    this.result = { ...this.result, coaching };
    this.unstored.history = this.result;
  }

  /**
   * Stores what the last loadAll found: the history record and its subagents' part, unless
   * they served the scan whole, then the records of the files analysed, one transaction per batch. After a failed scan,
   * the records of the batches analysed before the failure. Resolves once all is written or
   * has failed; the store only saves work, so a failure is dropped.
   *
   * Call it once the result is on screen: the store writes thousands of small records several
   * times slower than one large one, and its work would otherwise delay the result.
   */
  async store(): Promise<void> {
    const { history, subagents, digest, batches } = this.unstored;
    this.unstored = { batches: [] };
    // First, so that a start right after this one finds the whole history in one read; the
    // subagents' part before the record whose listing digest vouches for both.
    if (subagents !== undefined) await this.kv.set(SUBAGENTS_KEY, subagents).catch(() => undefined);
    const written = history === undefined || (await this.kv.set(HISTORY_KEY, history).then(() => true, () => false));
    if (digest !== undefined && written) {
      try {
        this.hints.setItem(LISTING_DIGEST_KEY, digest);
      } catch {
        // A full or disabled local storage only costs the next start the listing.
      }
    }
    await Promise.all(batches.map((records) => this.kv.setMany(records).catch(() => {})));
  }
}
