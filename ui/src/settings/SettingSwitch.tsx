import type { ComponentChildren } from 'preact';
import type { Settings } from './settings';

export interface SettingSwitchProps {
  settings: Settings;
  onChangeSettings(change: Partial<Settings>): void;
  onSave(): void;
  field: 'showCost' | 'keepRemovedSessions' | 'desktopNotifications';
  children: ComponentChildren;
}

/** A checkbox for one setting, saved as soon as it turns. */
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
