/** The five tabs, left to right. */
export const TABS = [
  { key: 'overview', label: 'Overview' },
  { key: 'sessions', label: 'Sessions' },
  { key: 'live', label: 'Live Coach' },
  { key: 'learn', label: 'Learn' },
  { key: 'settings', label: 'Settings' },
] as const;

export type ViewKey = (typeof TABS)[number]['key'];
