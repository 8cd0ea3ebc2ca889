// The engine facade over engine.wasm: the built-in catalog, the thresholds, the published list's
// check, the analysis key and re-pricing from summaries. Transcripts are analysed by the host,
// where they lie.

import type { CoachConfig, ModelPrice, SessionSummary } from '../records';
import type { Bridge } from './bridge';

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
  /**
   * Per summary, in order, the summary an analysis under `models` would make of its transcript,
   * made from the summary alone, or null where the summary does not hold what that takes (calls
   * of several models, a window that measures the session otherwise, long-context rates that
   * may apply).
   */
  repriceSummaries(summaries: readonly SessionSummary[], models: readonly ModelPrice[]): (SessionSummary | null)[];
  /** Bytes of module memory in use (memory only grows), for benchmarks and diagnostics. */
  memoryBytes(): number;
}

export function createEngine(bridge: Bridge): Engine {
  return {
    coachConfig: bridge.callJson<CoachConfig>('tw_coach_config', [], []),
    builtInModels: () => bridge.callJson<ModelPrice[]>('tw_built_in_models', [], []),
    isValidPublishedModelList: (document) =>
      bridge.callJson<boolean>('tw_is_valid_published_model_list', [], [document]),
    analysisKey: (models, config) =>
      bridge.callText('tw_analysis_key', [], [JSON.stringify(models), JSON.stringify(config)]),
    repriceSummaries: (summaries, models) => bridge.callJson('tw_reprice_summaries', [], [summaries, models]),
    memoryBytes: () => bridge.memoryBytes(),
  };
}
