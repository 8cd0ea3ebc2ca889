// The engine facade over engine.wasm: the built-in catalog, the thresholds, the published list's
// check and the analysis key. Transcripts are analysed by the host, where they lie.

import type { CoachConfig, ModelPrice } from '../records';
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
    memoryBytes: () => bridge.memoryBytes(),
  };
}
