import { signal } from '@preact/signals';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveSession, UsageLimits, UsageReport } from '../records';
import { defaultSettings, type Settings } from '../settings/settings';
import { summaryFixture } from '../testing/fakeHistory';
import { memoryStorage } from '../testing/fakeSettingsStore';
import { callSource, type CallSource } from '../wasm/coaching';
import { createUsageModel, USAGE_ALERTS_KEY } from './usageModel';

const HOUR = 3_600_000;
const START = Date.UTC(2026, 11, 18, 10);

function reportAt(windowLevel: number | null, weekLevel: number | null, startMs = START): UsageReport {
  const reading = (level: number) => ({ used: level * 10, limit: 1000, fraction: level / 100, level, reachMs: null });
  return {
    usage: {
      windows: [],
      current: { startMs, endMs: startMs + 5 * HOUR, totalTokens: 0, costUsd: 0, burnTokensPerMinute: 0, burnCostPerHour: 0, projectedTokens: 0, projectedCostUsd: 0, msLeft: 0 },
      week: { totalTokens: 0, costUsd: 0, byFamily: {} },
    },
    windowLimit: windowLevel === null ? null : reading(windowLevel),
    weekLimit: weekLevel === null ? null : reading(weekLevel),
  };
}

const LIMITS: UsageLimits = { window: { amount: 1000, unit: 'tokens' }, week: { amount: 1000, unit: 'tokens' } };

function setup({ notifications = true } = {}) {
  const reports: UsageReport[] = [];
  const usageReport = vi.fn((_sources: readonly CallSource[]) => reports.shift() ?? reportAt(null, null));
  const settings = signal<Settings>({ ...defaultSettings([]), desktopNotifications: notifications, usageLimits: LIMITS });
  const history = summaryFixture({ path: '/p/a.jsonl', callLog: 'old' });
  const sources = signal<readonly CallSource[]>([callSource(history)]);
  const live = signal<readonly LiveSession[]>([]);
  const storage = memoryStorage();
  const notices: string[] = [];
  const model = createUsageModel({
    coaching: { usageReport },
    sources,
    live,
    settings,
    storage,
    notify: async (kind, title) => {
      notices.push(`${kind}: ${title}`);
    },
    now: () => START + HOUR,
  });
  return { model, reports, usageReport, settings, sources, live, storage, notices };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('usage model', () => {
  it('reads a live session’s newer log in place of its transcript’s, and a new transcript’s too', async () => {
    const { model, usageReport, live } = setup();
    model.start();
    live.value = [
      { path: '/p/a.jsonl', summary: summaryFixture({ path: '/p/a.jsonl', callLog: 'newer' }) } as LiveSession,
      { path: '/p/b.jsonl', summary: summaryFixture({ path: '/p/b.jsonl', sessionId: 'b', callLog: 'b' }) } as LiveSession,
    ];
    await vi.advanceTimersByTimeAsync(2_000);
    expect(usageReport.mock.lastCall?.[0].map((s) => [s.path, s.callLog])).toEqual([
      ['/p/a.jsonl', 'newer'],
      ['/p/b.jsonl', 'b'],
    ]);
  });

  it('warns at 75, 90 and 100% once per window, and again in the next window', async () => {
    const { model, reports, settings, notices } = setup();
    reports.push(reportAt(75, null), reportAt(75, null), reportAt(90, null), reportAt(100, null), reportAt(75, null, START + 5 * HOUR));
    model.start();
    for (let i = 0; i < 4; i++) {
      settings.value = { ...settings.value }; // a new reading, as the clock or a live session makes
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(notices).toEqual([
      'window: 5-hour window 75% used',
      'window: 5-hour window 90% used',
      'window: 5-hour window limit reached',
      'window: 5-hour window 75% used',
    ]);
  });

  it('warns of the rolling week again once it has fallen below a level', () => {
    const { model, reports, settings, notices } = setup();
    reports.push(reportAt(null, 90), reportAt(null, 90), reportAt(null, 0), reportAt(null, 90));
    model.start();
    for (let i = 0; i < 3; i++) settings.value = { ...settings.value };
    expect(notices).toEqual(['week: Weekly usage 90% used', 'week: Weekly usage 90% used']);
  });

  it('says nothing while notifications are off, yet keeps the level reached, so turning them on brings no burst', () => {
    const quiet = setup({ notifications: false });
    quiet.reports.push(reportAt(90, null));
    quiet.model.start();
    expect(quiet.notices).toEqual([]);
    expect(JSON.parse(quiet.storage.map.get(USAGE_ALERTS_KEY) ?? '')).toMatchObject({ windowStart: START, windowLevel: 90 });
  });
});
