import { describe, expect, it } from 'vitest';
import { BUILT_IN, memoryStorage, row, stubEngine } from '../testing/fakeSettingsStore';
import {
  loadPublishedModels,
  PUBLISHED_MODELS_KEY,
  PUBLISHED_MODELS_TS_KEY,
  publishedOrBuiltInModels,
  refreshPublishedModels,
} from './publishedModels';

const STORED = { version: 7, models: [row('Stored')] };
const FRESH = { version: 2, models: [row('Fresh')], notes: { kept: [1] } };

const answer = (text: string) => () => Promise.resolve(text);
const refuse = (error: string) => () => Promise.reject(error);

describe('loadPublishedModels', () => {
  it.each([
    { stored: undefined, rows: null },
    { stored: '', rows: null },
    { stored: '<html>', rows: null },
    { stored: '{"version":1,"models":[]}', rows: null },
    { stored: JSON.stringify(STORED), rows: STORED.models },
  ])('reads $stored', ({ stored, rows }) => {
    const storage = memoryStorage(stored === undefined ? {} : { [PUBLISHED_MODELS_KEY]: stored });
    expect(loadPublishedModels(storage, stubEngine)).toEqual(rows);
  });
});

describe('refreshPublishedModels', () => {
  it('stores a valid fetched document as compact JSON with the time, whatever its version, and returns its rows', async () => {
    const storage = memoryStorage({ [PUBLISHED_MODELS_KEY]: JSON.stringify(STORED) });
    const rows = await refreshPublishedModels(answer(JSON.stringify(FRESH, null, 2)), storage, stubEngine, () => 1234);
    expect(rows).toEqual(FRESH.models);
    expect(storage.map.get(PUBLISHED_MODELS_KEY)).toBe(JSON.stringify(FRESH));
    expect(storage.map.get(PUBLISHED_MODELS_TS_KEY)).toBe('1234');
  });

  it.each([
    { what: 'a failed fetch', fetch: refuse('Could not resolve host (https://x/models.json)') },
    { what: 'an HTML error page', fetch: answer('<html>404</html>') },
    { what: 'an invalid document', fetch: answer('{"version":1,"models":[]}') },
  ])('falls back to the stored copy after $what and leaves it as it was', async ({ fetch }) => {
    const storage = memoryStorage({ [PUBLISHED_MODELS_KEY]: JSON.stringify(STORED), [PUBLISHED_MODELS_TS_KEY]: '5' });
    expect(await refreshPublishedModels(fetch, storage, stubEngine)).toEqual(STORED.models);
    expect(storage.map).toEqual(new Map([[PUBLISHED_MODELS_KEY, JSON.stringify(STORED)], [PUBLISHED_MODELS_TS_KEY, '5']]));
    expect(await refreshPublishedModels(fetch, memoryStorage(), stubEngine)).toBeNull();
  });

  it('still returns the fresh rows when the store refuses to keep them', async () => {
    const storage = memoryStorage();
    storage.refuseWrites = true;
    expect(await refreshPublishedModels(answer(JSON.stringify(FRESH)), storage, stubEngine)).toEqual(FRESH.models);
  });

  it('returns copies, so editing them changes nothing stored', async () => {
    const storage = memoryStorage();
    const rows = await refreshPublishedModels(answer(JSON.stringify(FRESH)), storage, stubEngine);
    rows![0].inputPerMTok = 99;
    expect(loadPublishedModels(storage, stubEngine)).toEqual(FRESH.models);
  });
});

describe('publishedOrBuiltInModels', () => {
  it('copies the given rows, or the built-in catalog when there are none', () => {
    const given = [row('Given')];
    const copy = publishedOrBuiltInModels(given, stubEngine);
    expect(copy).toEqual(given);
    expect(copy[0]).not.toBe(given[0]);
    expect(publishedOrBuiltInModels(null, stubEngine)).toEqual(BUILT_IN);
  });
});
