// The user's settings in local storage. Whatever is stored, loading yields a usable record: a
// field that is missing or of another type takes its default.

import type { ModelPrice, UsageLimit, UsageLimits } from '../records';
import { defaultSettings, type Settings } from './settings';
import { parseJsonOrUndefined, readStored, type KeyValueStorage } from './storage';

/** The Settings record as compact JSON, all seven fields. */
export const SETTINGS_KEY = 'tallywise:settings';

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/** A limit as the Settings view takes one: an amount above 0 in tokens or dollars. */
export function isUsageLimit(value: unknown): value is UsageLimit {
  if (typeof value !== 'object' || value === null) return false;
  const { amount, unit } = value as Partial<Record<keyof UsageLimit, unknown>>;
  return typeof amount === 'number' && Number.isFinite(amount) && amount > 0 && (unit === 'tokens' || unit === 'usd');
}

function usageLimitsOf(value: unknown): UsageLimits {
  const fields = (typeof value === 'object' && value !== null ? value : {}) as Partial<Record<keyof UsageLimits, unknown>>;
  return {
    window: isUsageLimit(fields.window) ? { amount: fields.window.amount, unit: fields.window.unit } : null,
    week: isUsageLimit(fields.week) ? { amount: fields.week.amount, unit: fields.week.unit } : null,
  };
}

/**
 * The stored settings over `defaultModels` (the published rows, or else the built-in catalog).
 * The user's own rows are kept as stored, unchecked, and only while they are marked customised
 * and not empty; a customised mark stays even when its rows fall back. Never throws.
 */
export function loadSettings(storage: KeyValueStorage, defaultModels: readonly ModelPrice[]): Settings {
  const settings = defaultSettings(defaultModels);
  const text = readStored(storage, SETTINGS_KEY);
  if (text === null) return settings;
  const stored = parseJsonOrUndefined(text);
  if (typeof stored !== 'object' || stored === null) return settings;
  const fields = stored as Partial<Record<keyof Settings, unknown>>;
  settings.showCost = booleanOr(fields.showCost, true);
  settings.showSubagents = booleanOr(fields.showSubagents, true);
  settings.keepRemovedSessions = booleanOr(fields.keepRemovedSessions, true);
  settings.desktopNotifications = booleanOr(fields.desktopNotifications, true);
  settings.modelsCustomized = booleanOr(fields.modelsCustomized, false);
  settings.usageLimits = usageLimitsOf(fields.usageLimits);
  if (settings.modelsCustomized && Array.isArray(fields.models) && fields.models.length > 0) {
    settings.models = fields.models as ModelPrice[];
  }
  return settings;
}

/** Writes the whole record, replacing what was stored. A storage failure (quota) throws. */
export function saveSettings(storage: KeyValueStorage, settings: Settings): void {
  const { showCost, showSubagents, keepRemovedSessions, desktopNotifications, models, modelsCustomized, usageLimits } = settings;
  storage.setItem(
    SETTINGS_KEY,
    JSON.stringify({ showCost, showSubagents, keepRemovedSessions, desktopNotifications, models, modelsCustomized, usageLimits }),
  );
}
