import type { ViewKey } from './tabs';

export type ContentCase = 'error' | 'loading' | 'empty' | 'view';

/**
 * What the content area shows, the first that applies: a scan failure and a running scan stand
 * in for every view; an empty history only for the two views built on the history.
 */
export function contentCase(state: {
  loadError: string | null;
  loading: boolean;
  sessionCount: number;
  view: ViewKey;
}): ContentCase {
  if (state.loadError !== null) return 'error';
  if (state.loading) return 'loading';
  if (state.sessionCount === 0 && (state.view === 'overview' || state.view === 'sessions')) return 'empty';
  return 'view';
}
