import type { ComponentChildren } from 'preact';
import type { Settings } from './settings';

export interface SettingSwitchProps {
  settings: Settings;
  onChangeSettings(change: Partial<Settings>): void;
  onSave(): void;
  field: 'showCost' | 'keepRemovedSessions';
  children: ComponentChildren;
}

/** A checkbox for one setting, saved (and the history rescanned) as soon as it turns. */
export function SettingSwitch({ field, settings, onChangeSettings, onSave, children }: SettingSwitchProps) {
  return (
    <label>
      <input
        type="checkbox"
        checked={settings[field]}
        onChange={(event) => {
          onChangeSettings({ [field]: event.currentTarget.checked });
          onSave();
        }}
      />
      {children}
    </label>
  );
}
