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

// From this many keys on, a read first lists the keys the store holds.
const KEY_LIST_FROM = 32;

/** What a store access gets once the store has failed twice: the cache is off until reload. */
export const CACHE_OFF = 'the analysis cache is off for this session';

/**
 * A handle on the store. The database is opened on first use, or at once with `openAtOnce`
 * (WebKit takes tens of milliseconds to open it, which can then overlap the page's start),
 * without a version so that an existing store is never upgraded; the one connection is
 * shared, and opened again after it closes (the browser closes it when its data is cleared)
 * or after an open fails.
 *
 * The store only saves work, so a damaged one must not block the history: the first failed
 * access (the call still fails) deletes the database, and the next access creates it anew; a
 * failure after that turns the store off, and every later access fails at once.
 */
export function createAnalysisCache(factory: IDBFactory = indexedDB, { openAtOnce = false } = {}): AnalysisCache {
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

  let healed = false;
  let off = false;

  async function deleteDatabase(): Promise<void> {
    const closing = connection;
    connection = null;
    await closing?.then((db) => db.close()).catch(() => {});
    await new Promise<void>((resolve) => {
      const request = factory.deleteDatabase(DATABASE);
      request.onsuccess = request.onerror = request.onblocked = () => resolve();
    });
  }

  async function guarded<T>(access: () => Promise<T>): Promise<T> {
    if (off) throw new Error(CACHE_OFF);
    try {
      return await access();
    } catch (error) {
      if (healed) off = true;
      else {
        healed = true;
        await deleteDatabase().catch(() => {});
      }
      throw error;
    }
  }

  async function readMany(keys: readonly string[]): Promise<unknown[]> {
    const store = (await transaction('readonly')).objectStore(STORE);
    const read = (key: string) => requestResult(store.get(key));
    if (keys.length < KEY_LIST_FROM) return Promise.all(keys.map(read));
    // Asking for an absent key costs about as much as reading a record, and on a first start
    // every key is absent: one list of the keys present spares those requests.
    const present = new Set(await requestResult(store.getAllKeys()));
    return Promise.all(keys.map((key) => (present.has(key) ? read(key) : undefined)));
  }

  async function writeMany(entries: readonly (readonly [string, unknown])[]): Promise<void> {
    const write = await transaction('readwrite');
    const store = write.objectStore(STORE);
    for (const [key, value] of entries) store.put(value, key);
    await new Promise<void>((resolve, reject) => {
      write.oncomplete = () => resolve();
      write.onabort = () => reject(write.error ?? new Error('the store write was aborted'));
    });
  }

  // A failed open here is only forgotten, as any failed open is: the first access tries again.
  if (openAtOnce) void Promise.resolve().then(database).catch(() => {});

  const getMany = (keys: readonly string[]) => (keys.length === 0 ? Promise.resolve([]) : guarded(() => readMany(keys)));
  const setMany = (entries: readonly (readonly [string, unknown])[]) =>
    entries.length === 0 ? Promise.resolve() : guarded(() => writeMany(entries));

  return {
    get: async (key) => (await getMany([key]))[0],
    set: (key, value) => setMany([[key, value]]),
    getMany,
    setMany,
  };
}
