import { signal, type ReadonlySignal } from '@preact/signals';
import type { ModelPrice } from '../records';
import {
  loadPublishedModels,
  publishedOrBuiltInModels,
  refreshPublishedModels,
  type ModelListEngine,
} from '../settings/publishedModels';
import { copyModels, type RateField, type Settings } from '../settings/settings';
import { loadSettings, saveSettings } from '../settings/settingsStore';
import type { KeyValueStorage } from '../settings/storage';
import { failureText } from './failureText';

export interface SettingsDeps {
  storage: KeyValueStorage;
  engine: ModelListEngine;
  /** Fetches the maker's published model list; yields its text, rejects with an error text. */
  fetchModelList(): Promise<string>;
  now(): number;
}

/** The page's one settings record, where it is stored, and the published rows beside it. */
export interface SettingsModel {
  /** The page's one settings record; a change replaces it, so everything showing it follows. */
  readonly settings: ReadonlySignal<Settings>;
  /** The rows a user's edit departs from: the published list, or the built-in catalog. */
  readonly referenceModels: ReadonlySignal<ModelPrice[]>;
  /**
   * What went wrong with the settings: saved rates that could not be used, or a save the store
   * refused (a full store); null otherwise.
   */
  readonly notice: ReadonlySignal<string | null>;
  /** Changes fields of the record (memory only). */
  change(change: Partial<Settings>): void;
  /** Stores the record; false, with the reason in `notice`, when the store refuses it. */
  save(): boolean;
  /** The model list with a new row `index` whose `field` is `value`; no row is changed in place. */
  editedModels(index: number, field: RateField, value: number | null): ModelPrice[];
  /** Fetches the published list (storing a valid one); its rows, or the stored copy's, or null. */
  fetchPublished(): Promise<ModelPrice[] | null>;
  /** The published rows when there are any, else the built-in catalog. */
  defaultModels(rows: readonly ModelPrice[] | null): ModelPrice[];
}

export function createSettingsModel(deps: SettingsDeps): SettingsModel {
  // The stored published rows are the default list before anything shows, so a start without
  // the network prices as the last one with it did.
  const storedModels = loadPublishedModels(deps.storage, deps.engine);
  const defaultModels = (rows: readonly ModelPrice[] | null) => publishedOrBuiltInModels(rows, deps.engine);
  const loaded = loadSettings(deps.storage, defaultModels(storedModels));
  // The user's own rows are held to the published list's form: rows that no longer have it
  // (an older version's, a damaged store) would fail every analysis, and with it every view
  // that could reset them.
  const unusable = loaded.modelsCustomized && !deps.engine.isValidPublishedModelList({ version: 1, models: loaded.models });
  if (unusable) loaded.models = defaultModels(storedModels);
  const settings = signal(loaded);
  const referenceModels = signal(defaultModels(storedModels));
  const notice = signal<string | null>(
    unusable ? 'Your saved model rates could not be read; the published rates stand in until you edit or reset them.' : null,
  );

  return {
    settings,
    referenceModels,
    notice,
    change(change) {
      settings.value = { ...settings.value, ...change };
    },
    save() {
      try {
        saveSettings(deps.storage, settings.value);
        notice.value = null;
        return true;
      } catch (failure) {
        notice.value = `The settings could not be saved: ${failureText(failure)}`;
        return false;
      }
    },
    editedModels(index, field, value) {
      return settings.value.models.map((row, i) => (i === index ? { ...row, [field]: value } : row));
    },
    async fetchPublished() {
      const rows = await refreshPublishedModels(deps.fetchModelList, deps.storage, deps.engine, deps.now);
      if (rows !== null) referenceModels.value = copyModels(rows);
      return rows;
    },
    defaultModels,
  };
}
