/** The five tabs, left to right. */
export const TABS = [
  { key: 'overview', label: 'Overview' },
  { key: 'sessions', label: 'Sessions' },
  { key: 'live', label: 'Live Coach' },
  { key: 'learn', label: 'Learn' },
  { key: 'settings', label: 'Settings' },
] as const;

export type ViewKey = (typeof TABS)[number]['key'];

/** Whether `key` names one of the tabs: for keys that come from outside the page. */
export function isViewKey(key: unknown): key is ViewKey {
  return TABS.some((tab) => tab.key === key);
}
