import { describe, expect, it } from 'vitest';
import { IDBFactory, forceCloseDatabase } from 'fake-indexeddb';
import { CACHE_OFF, createAnalysisCache } from './analysisCache';

// The package declares the parameter as the database class rather than a connection.
const forceClose = forceCloseDatabase as unknown as (db: IDBDatabase) => void;

/** A fresh in-memory IndexedDB that remembers every connection it opened. */
function recordingFactory() {
  const real = new IDBFactory();
  const connections: IDBDatabase[] = [];
  const factory = {
    open(name: string, version?: number) {
      const request = real.open(name, version);
      request.addEventListener('success', () => connections.push(request.result));
      return request;
    },
  } as IDBFactory;
  return { real, factory, connections };
}

describe('createAnalysisCache', () => {
  it('stores structured values under their keys and yields undefined for an absent key', async () => {
    const { factory } = recordingFactory();
    const cache = createAnalysisCache(factory);
    expect(await cache.get('s:/a.jsonl')).toBeUndefined();
    const record = { analysisKey: 'k', summary: { sessionId: 'a', usage: { input: 1 } } };
    await cache.set('s:/a.jsonl', record);
    await cache.set('s:/a.jsonl', { ...record, analysisKey: 'k2' });
    expect(await cache.get('s:/a.jsonl')).toEqual({ ...record, analysisKey: 'k2' });
  });

  it.each([3, 100])('reads %i keys in the order asked, undefined where absent, whatever else the store holds', async (count) => {
    const cache = createAnalysisCache(recordingFactory().factory);
    const keys = Array.from({ length: count }, (_, i) => `s:/${i}.jsonl`);
    await cache.setMany([...keys.filter((_, i) => i % 2 === 0).map((key) => [key, { key }] as const), ['s:/gone.jsonl', {}]]);
    expect(await cache.getMany(keys)).toEqual(keys.map((key, i) => (i % 2 === 0 ? { key } : undefined)));
  });

  it('creates the keyval store in keyval-store, unversioned, on first use', async () => {
    const { real, factory } = recordingFactory();
    await createAnalysisCache(factory).set('x', 1);
    const db = await new Promise<IDBDatabase>((resolve) => {
      const request = real.open('keyval-store');
      request.onsuccess = () => resolve(request.result);
    });
    expect([db.version, [...db.objectStoreNames]]).toEqual([1, ['keyval']]);
    expect(db.transaction('keyval').objectStore('keyval').keyPath).toBeNull();
  });

  it('shares one connection and opens a new one after it closes', async () => {
    const { factory, connections } = recordingFactory();
    const cache = createAnalysisCache(factory);
    await Promise.all([cache.set('a', 1), cache.get('a'), cache.get('b')]);
    expect(connections).toHaveLength(1);

    forceClose(connections[0]);
    expect(await cache.get('a')).toBe(1);
    expect(connections).toHaveLength(2);
  });

  it('opens at once when asked, and the first access uses that connection', async () => {
    const { factory, connections } = recordingFactory();
    const cache = createAnalysisCache(factory, { openAtOnce: true });
    await expect.poll(() => connections.length).toBe(1);
    expect(await cache.get('a')).toBeUndefined();
    expect(connections).toHaveLength(1);
  });

  it('fails a write that the store refuses', async () => {
    const { factory } = recordingFactory();
    const cache = createAnalysisCache(factory);
    await expect(cache.set('f', () => 1)).rejects.toThrow(); // functions cannot be cloned
    expect(await cache.get('f')).toBeUndefined();
  });

  it('deletes a store that fails and makes it anew once, then turns a failing one off', async () => {
    const real = new IDBFactory();
    let failingOpens = 1;
    const deleted: string[] = [];
    const factory = {
      open(name: string) {
        if (failingOpens-- > 0) throw new DOMException('Unable to open database file on disk', 'UnknownError');
        return real.open(name);
      },
      deleteDatabase(name: string) {
        deleted.push(name);
        return real.deleteDatabase(name);
      },
    } as IDBFactory;
    const healing = createAnalysisCache(factory);
    await expect(healing.get('k')).rejects.toThrow('Unable to open database file on disk');
    expect(deleted).toEqual(['keyval-store']);
    await healing.set('k', 1);
    expect(await healing.get('k')).toBe(1);

    failingOpens = 2;
    const broken = createAnalysisCache(factory);
    await expect(broken.get('k')).rejects.toThrow('Unable to open');
    await expect(broken.get('k')).rejects.toThrow('Unable to open');
    expect(deleted).toHaveLength(2);
    await expect(broken.get('k')).rejects.toThrow(CACHE_OFF);
  });
});
