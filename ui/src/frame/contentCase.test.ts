import { describe, expect, it } from 'vitest';
import { contentCase } from './contentCase';
import { TABS } from './tabs';

describe('contentCase', () => {
  const base = { loadError: null, loading: false, sessionCount: 3 };
  it.each(TABS.map((tab) => tab.key))('on %s, an error beats loading, which beats the view', (view) => {
    expect(contentCase({ ...base, view, loadError: 'boom', loading: true })).toBe('error');
    expect(contentCase({ ...base, view, loading: true, sessionCount: 0 })).toBe('loading');
    expect(contentCase({ ...base, view })).toBe('view');
  });

  it.each([
    ['overview', 'empty'],
    ['sessions', 'empty'],
    ['live', 'view'],
    ['learn', 'view'],
    ['settings', 'view'],
  ] as const)('an empty history on %s shows the %s case', (view, shown) => {
    expect(contentCase({ ...base, view, sessionCount: 0 })).toBe(shown);
  });
});
