import type { ModelPrice, UsageLimits } from '../records';

/** The user's settings; the frame holds the page's one record, and a change goes through it. */
export interface Settings {
  showCost: boolean;
  showSubagents: boolean;
  /**
   * Sessions whose transcripts Claude Code has since deleted keep their place in the history,
   * from what was analysed while they were there.
   */
  keepRemovedSessions: boolean;
  /** Cache and context warnings go to the desktop, also while the window is hidden. */
  desktopNotifications: boolean;
  /** The model list every analysis uses. */
  models: ModelPrice[];
  /** The user edited `models`; published lists then leave them alone. */
  modelsCustomized: boolean;
  /** What the user allows a 5-hour window and the week; never a guessed plan figure. */
  usageLimits: UsageLimits;
}

/** The figures of a model row the user may edit. */
export type RateField = Exclude<keyof ModelPrice, 'match' | 'name' | 'longContext'>;

/**
 * A fresh copy of a model list, row by row: every list handed out is one, so an edit in the
 * Settings view never reaches a stored, published or built-in list.
 */
export function copyModels(models: readonly ModelPrice[]): ModelPrice[] {
  return models.map((row) => ({ ...row }));
}

/** The settings before the user changed anything, over a fresh copy of `models`. */
export function defaultSettings(models: readonly ModelPrice[]): Settings {
  return {
    showCost: true,
    showSubagents: true,
    keepRemovedSessions: true,
    desktopNotifications: true,
    models: copyModels(models),
    modelsCustomized: false,
    usageLimits: { window: null, week: null },
  };
}
