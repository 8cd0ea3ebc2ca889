import type { Engine } from '../wasm/engine';
import type { CoachConfig, ModelPrice, SessionSummary, TranscriptInfo } from '../records';
import type { AnalysisCache } from './analysisCache';
import { isWellFormedRecord, recordKey, type CacheRecord } from './cacheRecord';
import type { TranscriptBackend } from './transcriptBackend';

/** The analysis the scan asks of the page's engine: the key its records are stored under. */
export type TranscriptAnalyser = Pick<Engine, 'analysisKey'>;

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

/**
 * One scan of the whole history under one model list. Files whose record still matches are
 * served from the store; the host analyses the others where they lie, and their records are
 * stored again.
 */
export class HistoryScanner {
  /** Filled in by loadAll as soon as the store has been read. */
  tally: ScanTally = { files: 0, bytes: 0, hits: 0 };
  /** The files loadAll left out, in listing order. */
  skipped: SkippedFile[] = [];

  constructor(
    private readonly backend: TranscriptBackend,
    private readonly kv: AnalysisCache,
    private readonly models: readonly ModelPrice[],
    private readonly config: CoachConfig,
    private readonly analyser: TranscriptAnalyser,
  ) {}

  /**
   * The summary of every listed transcript that could be analysed, in listing order (the
   * coached history orders them). A file the host cannot read costs that file only: it is
   * left out and named in `skipped`. The store is a cache: when it cannot be read every file
   * is analysed, and a failed write loses only the saving. Only a failed listing or analysis
   * call fails the scan.
   */
  async loadAll(onProgress: ScanProgress = () => {}): Promise<SessionSummary[]> {
    const listing = await this.backend.listTranscripts();
    if (listing.length === 0) return [];
    const analysisKey = this.analyser.analysisKey(this.models, this.config);
    const keys = listing.map((entry) => recordKey(entry.path));
    const stored: unknown[] = await this.kv.getMany(keys).catch(() => []);
    const summaries: (SessionSummary | undefined)[] = listing.map((entry, i) => {
      const record = stored[i];
      const fresh =
        isWellFormedRecord(record) &&
        record.analysisKey === analysisKey &&
        record.summary.fileSize === entry.size &&
        record.summary.mtimeMs === entry.mtimeMs;
      return fresh ? record.summary : undefined;
    });
    const misses = listing.flatMap((_, i) => (summaries[i] === undefined ? [i] : []));
    let done = listing.length - misses.length;
    this.tally = { files: listing.length, bytes: listing.reduce((sum, entry) => sum + entry.size, 0), hits: done };
    onProgress(done, listing.length);
    for (const batch of batchesOf(listing, misses)) {
      // A grown file is analysed again from the start: a summary covers whole files only.
      const results = await this.backend.summarizeTranscripts(
        batch.map((i) => listing[i]),
        this.models,
        this.config,
      );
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
      await this.kv.setMany(records).catch(() => {});
      done += batch.length;
      onProgress(done, listing.length);
    }
    return summaries.filter((summary): summary is SessionSummary => summary !== undefined);
  }
}
