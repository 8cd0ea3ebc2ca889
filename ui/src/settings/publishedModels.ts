// The maker's published model list as the page keeps it: the last valid document in local
// storage, replaced by each valid document a refresh fetches. The engine decides what is valid;
// this module only moves texts between the fetch, the storage and the settings. Nothing here is
// ever shown: a list that cannot be had is simply absent, and the built-in catalog stands in.

import type { Engine } from '../wasm/engine';
import type { ModelPrice } from '../records';
import { copyModels } from './settings';
import { parseJsonOrUndefined, readStored, type KeyValueStorage } from './storage';

/** The last valid published document, as compact JSON. */
export const PUBLISHED_MODELS_KEY = 'tallywise:models-published';
/** When that document was stored: ms since the Unix epoch, as decimal text. */
export const PUBLISHED_MODELS_TS_KEY = 'tallywise:models-published-ts';

/** What the stores need of engine.wasm: the document check and the built-in catalog. */
export type ModelListEngine = Pick<Engine, 'isValidPublishedModelList' | 'builtInModels'>;

/** A copy of the document's rows when it is a valid published list, else null. */
function validRows(document: unknown, engine: ModelListEngine): ModelPrice[] | null {
  if (document === undefined || !engine.isValidPublishedModelList(document)) return null;
  return copyModels((document as { models: ModelPrice[] }).models);
}

/** A copy of the stored document's rows, or null when nothing valid is stored. Never throws. */
export function loadPublishedModels(storage: KeyValueStorage, engine: ModelListEngine): ModelPrice[] | null {
  const text = readStored(storage, PUBLISHED_MODELS_KEY);
  return text === null ? null : validRows(parseJsonOrUndefined(text), engine);
}

/**
 * Fetches the published document (`fetchText` yields its text) and, when it is valid, stores
 * it and returns a copy of its rows, whatever its version; otherwise returns what
 * loadPublishedModels does. Never rejects.
 */
export async function refreshPublishedModels(
  fetchText: () => Promise<string>,
  storage: KeyValueStorage,
  engine: ModelListEngine,
  now: () => number = Date.now,
): Promise<ModelPrice[] | null> {
  let document: unknown;
  try {
    document = parseJsonOrUndefined(await fetchText());
  } catch {
    return loadPublishedModels(storage, engine);
  }
  const rows = validRows(document, engine);
  if (rows === null) return loadPublishedModels(storage, engine);
  try {
    storage.setItem(PUBLISHED_MODELS_KEY, JSON.stringify(document));
    storage.setItem(PUBLISHED_MODELS_TS_KEY, String(now()));
  } catch {
    // A full or refusing store keeps its older copy; this start still uses the fresh rows.
  }
  return rows;
}

/** A copy of `models`, or of the built-in catalog when there are none. */
export function publishedOrBuiltInModels(models: readonly ModelPrice[] | null, engine: ModelListEngine): ModelPrice[] {
  return models === null ? engine.builtInModels() : copyModels(models);
}
