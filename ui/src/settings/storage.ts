/** The part of the webview's local storage the settings and model-list stores use. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem'>;

/**
 * The text stored under `key`, or null when there is none or the storage cannot be read (a
 * webview with storage turned off throws): a store that cannot be read holds nothing.
 */
export function readStored(storage: KeyValueStorage, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** The JSON value of a text, or undefined when the text is not JSON. */
export function parseJsonOrUndefined(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}
