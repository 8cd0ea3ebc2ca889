import type { ReadonlySignal } from '@preact/signals';
import type { UpdateStatus } from '../update/updateStatus';
import type { ModelPrice, UsageWindow } from '../records';
import type { RateField, Settings } from './settings';
import { ModelRates } from './ModelRates';
import { SettingSwitch } from './SettingSwitch';
import { UpdatesPanel } from './UpdatesPanel';
import { UsageLimits } from './UsageLimits';
import './SettingsView.css';

export interface SettingsViewProps {
  /** The page's one settings record. */
  settings: Settings;
  /** What went wrong with the settings (unusable saved rates, a refused save), or null. */
  notice: string | null;
  /** The rows a user's rate edit departs from. */
  referenceModels: readonly ModelPrice[];
  /** Writes fields of the shared settings. */
  onChangeSettings(change: Partial<Settings>): void;
  /** The frame's hook after a settings change: stores them, and rescans when that is needed. */
  onSave(): void;
  /** A committed price or window edit (see ModelRates). */
  onEditRate(index: number, field: RateField, value: number | null): void;
  /** Back to the published model list, stored and rescanned. */
  onResetModels(): void;
  /** Runs an update check, which the banner follows too, and resolves with its outcome. */
  onCheckUpdates(): Promise<UpdateStatus>;
  /** The projects folder the host reads, as the user knows it. */
  projectsFolder: string;
  /** The largest usage window so far (see UsageLimits). */
  largestWindow: ReadonlySignal<UsageWindow | null>;
}

/**
 * The cost display, what the history keeps, the model rates, the manual update check and where
 * the data comes from.
 */
export function SettingsView({
  settings,
  notice,
  referenceModels,
  onChangeSettings,
  onSave,
  onEditRate,
  onResetModels,
  onCheckUpdates,
  projectsFolder,
  largestWindow,
}: SettingsViewProps) {
  return (
    <div class="settings">
      {notice !== null && (
        <div class="panel settings-notice" role="alert">
          {notice}
        </div>
      )}
      <div class="panel">
        <h2>Display</h2>
        <SettingSwitch field="showCost" settings={settings} onChangeSettings={onChangeSettings} onSave={onSave}>
          Show estimated dollar costs (turn off if you're on a subscription plan and only care about tokens)
        </SettingSwitch>
      </div>
      <div class="panel">
        <h2>Live Coach</h2>
        <SettingSwitch field="desktopNotifications" settings={settings} onChangeSettings={onChangeSettings} onSave={onSave}>
          Desktop notifications
        </SettingSwitch>
        <p class="muted">
          A minute before a session's prompt cache expires, and when its context passes 90% full, even while this window
          is hidden.
        </p>
      </div>
      <UsageLimits
        limits={settings.usageLimits}
        largestWindow={largestWindow}
        showCost={settings.showCost}
        now={Date.now()}
        onChange={(which, limit) => {
          onChangeSettings({ usageLimits: { ...settings.usageLimits, [which]: limit } });
          onSave();
        }}
      />
      <div class="panel">
        <h2>History</h2>
        <SettingSwitch field="keepRemovedSessions" settings={settings} onChangeSettings={onChangeSettings} onSave={onSave}>
          Keep sessions whose transcripts were removed
        </SettingSwitch>
        <p class="muted">
          Claude Code deletes transcripts after 30 days unless told otherwise. Tallywise keeps what it learned from them.
        </p>
      </div>
      <ModelRates
        models={settings.models}
        reference={referenceModels}
        onEditRate={onEditRate}
        onResetModels={onResetModels}
      />
      <UpdatesPanel onCheckUpdates={onCheckUpdates} />
      <div class="panel muted">
        Tallywise reads <code>{projectsFolder}</code> only. Nothing ever leaves this machine.
      </div>
    </div>
  );
}
