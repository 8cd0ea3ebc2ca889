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

  constructor(
    private readonly backend: TranscriptBackend,
    private readonly kv: AnalysisCache,
    private readonly models: readonly ModelPrice[],
    private readonly config: CoachConfig,
    private readonly analyser: TranscriptAnalyser,
  ) {}

  /**
   * Every listed transcript's summary, in listing order (the coached history orders them).
   * Any failure fails the whole scan with its error (a file's with the first failing file's
   * text, in listing order); records already written stay, so the next scan resumes cheaply.
   */
  async loadAll(onProgress: ScanProgress = () => {}): Promise<SessionSummary[]> {
    const listing = await this.backend.listTranscripts();
    if (listing.length === 0) return [];
    const analysisKey = this.analyser.analysisKey(this.models, this.config);
    const stored = await this.kv.getMany(listing.map((entry) => recordKey(entry.path)));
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
      const failure = batch.findIndex((i, j) => {
        const result = results[j];
        if (typeof result === 'string') return true;
        summaries[i] = result;
        records.push([recordKey(listing[i].path), { analysisKey, summary: result }]);
        return false;
      });
      await this.kv.setMany(records);
      if (failure >= 0) throw results[failure];
      done += batch.length;
      onProgress(done, listing.length);
    }
    return summaries as SessionSummary[];
  }
}
