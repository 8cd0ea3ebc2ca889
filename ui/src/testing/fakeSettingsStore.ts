// Test doubles for the settings stores: local storage over a Map, and the engine's model-list
// check and catalog.
import type { KeyValueStorage } from '../settings/storage';
import type { ModelListEngine } from '../settings/publishedModels';
import type { ModelPrice } from '../records';

/** Local storage over a Map; `refuseWrites` makes every write throw as a full store does. */
export function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  const storage = {
    refuseWrites: false,
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem(key: string, value: string) {
      if (storage.refuseWrites) throw new DOMException('quota exceeded', 'QuotaExceededError');
      map.set(key, value);
    },
  };
  return storage satisfies KeyValueStorage;
}

export function row(name: string, inputPerMTok = 1): ModelPrice {
  return {
    match: name.toLowerCase(),
    name,
    contextWindow: 200_000,
    inputPerMTok,
    outputPerMTok: 5,
    cacheWrite5mPerMTok: 1.25,
    cacheWrite1hPerMTok: 2,
    cacheReadPerMTok: 0.1,
  };
}

export const BUILT_IN = [row('Built-in')];

/**
 * The engine's part with a stand-in check (the engine's own is tested in C++): a document
 * counts when its version is a number and its models a non-empty array of named rows.
 */
export const stubEngine: ModelListEngine = {
  isValidPublishedModelList(document) {
    const d = document as { version?: unknown; models?: unknown } | null;
    const named = (r: unknown) => typeof r === 'object' && r !== null && typeof (r as { name?: unknown }).name === 'string';
    return typeof d === 'object' && d !== null && typeof d.version === 'number' && Array.isArray(d.models) && d.models.length > 0 && d.models.every(named);
  },
  builtInModels: () => BUILT_IN.map((r) => ({ ...r })),
};
