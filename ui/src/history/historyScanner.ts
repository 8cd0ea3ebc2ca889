import type { Engine } from '../wasm/engine';
import type { CoachConfig, ModelPrice, SessionSummary, TranscriptInfo } from '../records';
import type { AnalysisCache } from './analysisCache';
import { isWellFormedRecord, recordKey, type CacheRecord } from './cacheRecord';
import type { TranscriptBackend } from './transcriptBackend';

/** The analysis the scan asks of the engine. */
export type TranscriptAnalyser = Pick<Engine, 'analysisKey' | 'summarize'>;

/**
 * One scan of the whole history under one model list. Files whose record still matches are
 * served from the store; the others are read whole, analysed and stored again.
 */
export class HistoryScanner {
  constructor(
    private readonly backend: TranscriptBackend,
    private readonly kv: AnalysisCache,
    private readonly models: readonly ModelPrice[],
    private readonly config: CoachConfig,
    private readonly analyser: TranscriptAnalyser,
  ) {}

  /**
   * Every listed transcript's summary, in listing order (the coached history orders them).
   * Any failure fails the whole scan with its error; records already written stay, so the
   * next scan resumes cheaply.
   */
  async loadAll(): Promise<SessionSummary[]> {
    const listing = await this.backend.listTranscripts();
    const analysisKey = this.analyser.analysisKey(this.models, this.config);
    const summaries: SessionSummary[] = [];
    // One file at a time: at most one store access or host command is outstanding.
    for (const entry of listing) {
      summaries.push(await this.summaryOf(entry, analysisKey));
    }
    return summaries;
  }

  private async summaryOf(entry: TranscriptInfo, analysisKey: string): Promise<SessionSummary> {
    const key = recordKey(entry.path);
    const stored = await this.kv.get(key);
    if (
      isWellFormedRecord(stored) &&
      stored.analysisKey === analysisKey &&
      stored.summary.fileSize === entry.size &&
      stored.summary.mtimeMs === entry.mtimeMs
    ) {
      return stored.summary;
    }
    // A grown file is read again from the start: a summary covers whole files only.
    const chunk = await this.backend.readFrom(entry.path, 0);
    const summary = this.analyser.summarize(chunk.content, entry, this.models, this.config);
    const record: CacheRecord = { analysisKey, summary };
    await this.kv.set(key, record);
    return summary;
  }
}
