// The page's persistent key-value store for per-file analyses: IndexedDB database
// "keyval-store" with the one object store "keyval", keys given with each write, values stored
// as structured data.

const DATABASE = 'keyval-store';
const STORE = 'keyval';

/**
 * The store as every history scan sees it. Beside one value's `get` and `set`, a scan reads
 * all its records in one transaction and writes each batch of new ones in one, since every
 * transaction costs about half a millisecond whatever it holds.
 */
export interface AnalysisCache {
  /** The value under `key`, or undefined when there is none. */
  get(key: string): Promise<unknown>;
  /** Puts `value` under `key`; resolves once the write has completed. */
  set(key: string, value: unknown): Promise<void>;
  /** The values under `keys`, in their order (undefined where there is none), read in one transaction. */
  getMany(keys: readonly string[]): Promise<unknown[]>;
  /** Puts each [key, value] in one transaction; resolves once it has completed. */
  setMany(entries: readonly (readonly [string, unknown])[]): Promise<void>;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/**
 * A handle on the store. The database is opened on first use, without a version so that an
 * existing store is never upgraded; the one connection is shared, and opened again after it
 * closes (the browser closes it when its data is cleared) or after an open fails.
 */
export function createAnalysisCache(factory: IDBFactory = indexedDB): AnalysisCache {
  let connection: Promise<IDBDatabase> | null = null;

  function database(): Promise<IDBDatabase> {
    if (connection !== null) return connection;
    const request = factory.open(DATABASE);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    const opening = requestResult(request).then((db) => {
      db.onclose = () => {
        if (connection === opening) connection = null;
      };
      return db;
    });
    // The caller sees a failed open through `opening`; here it is only forgotten, so that the
    // next access tries again.
    opening.catch(() => {
      if (connection === opening) connection = null;
    });
    connection = opening;
    return opening;
  }

  async function transaction(mode: IDBTransactionMode): Promise<IDBTransaction> {
    const opened = database();
    try {
      return (await opened).transaction(STORE, mode);
    } catch (error) {
      // A connection that is closing refuses new transactions before its close event arrives.
      if (!(error instanceof DOMException && error.name === 'InvalidStateError')) throw error;
      if (connection === opened) connection = null;
      return (await database()).transaction(STORE, mode);
    }
  }

  async function getMany(keys: readonly string[]): Promise<unknown[]> {
    if (keys.length === 0) return [];
    const store = (await transaction('readonly')).objectStore(STORE);
    return Promise.all(keys.map((key) => requestResult(store.get(key))));
  }

  async function setMany(entries: readonly (readonly [string, unknown])[]): Promise<void> {
    if (entries.length === 0) return;
    const write = await transaction('readwrite');
    const store = write.objectStore(STORE);
    for (const [key, value] of entries) store.put(value, key);
    await new Promise<void>((resolve, reject) => {
      write.oncomplete = () => resolve();
      write.onabort = () => reject(write.error ?? new Error('the store write was aborted'));
    });
  }

  return {
    get: async (key) => (await getMany([key]))[0],
    set: (key, value) => setMany([[key, value]]),
    getMany,
    setMany,
  };
}
