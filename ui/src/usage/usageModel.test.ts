import { signal } from '@preact/signals';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CallSource, LiveSession, UsageLimits, UsageReport } from '../records';
import { defaultSettings, type Settings } from '../settings/settings';
import { summaryFixture } from '../testing/fakeHistory';
import { memoryStorage } from '../testing/fakeSettingsStore';
import { callSource } from '../wasm/coaching';
import { createUsageModel, USAGE_ALERTS_KEY, USAGE_KEY, usageFingerprint } from './usageModel';

const HOUR = 3_600_000;
const START = Date.UTC(2026, 11, 18, 10);
const SINCE = START - 24 * HOUR;
const OLD_WINDOW = { startMs: SINCE - 48 * HOUR, totalTokens: 5 } as UsageReport['usage']['windows'][number];

function reading(level: number) {
  return { used: level * 10, limit: 1000, fraction: level / 100, level, reachMs: null };
}

/** A reading of the clock over the tail: the current window at `startMs` and the limits' levels. */
function tickReport(windowLevel: number | null, weekLevel: number | null, startMs = START): UsageReport {
  return {
    usage: {
      windows: [{ ...OLD_WINDOW, startMs }],
      current: { startMs, endMs: startMs + 5 * HOUR, totalTokens: 0, costUsd: 0, burnTokensPerMinute: 0, burnCostPerHour: 0, projectedTokens: 0, projectedCostUsd: 0, msLeft: 0 },
      week: { totalTokens: 0, costUsd: 0, byFamily: {} },
    },
    windowLimit: windowLevel === null ? null : reading(windowLevel),
    weekLimit: weekLevel === null ? null : reading(weekLevel),
    tail: { since: 0, sources: [] },
  };
}

const LIMITS: UsageLimits = { window: { amount: 1000, unit: 'tokens' }, week: { amount: 1000, unit: 'tokens' } };

function setup({ notifications = true, stored = {} as Record<string, unknown> } = {}) {
  const ticks: UsageReport[] = [];
  // The host's cut keeps the sources as the tail; engine.wasm reads the clock over it.
  const cutHistory = vi.fn(async (sources: readonly CallSource[]) => ({
    ...tickReport(null, null),
    usage: { ...tickReport(null, null).usage, windows: [OLD_WINDOW] },
    tail: { since: SINCE, sources: [...sources] },
  }));
  const usageReport = vi.fn(
    (_sources: readonly CallSource[], _models: unknown, _limits: unknown, _now: number, _options?: { since?: number; withTail?: boolean }) =>
      ticks.shift() ?? tickReport(null, null),
  );
  const settings = signal<Settings>({ ...defaultSettings([]), desktopNotifications: notifications, usageLimits: LIMITS });
  const sources = signal<readonly CallSource[] | null>([callSource(summaryFixture({ path: '/p/a.jsonl', callLog: 'old' }))]);
  const live = signal<readonly LiveSession[]>([]);
  let liveSources: CallSource[] = [];
  const storage = memoryStorage();
  const store = new Map<string, unknown>(Object.entries(stored));
  const notices: string[] = [];
  const model = createUsageModel({
    coaching: { usageReport },
    cutHistory,
    cache: { get: async (key) => store.get(key), set: async (key, value) => void store.set(key, value) },
    whenDrawn: (callback) => callback(),
    sources,
    live,
    liveSources: async () => liveSources,
    settings,
    storage,
    notify: async (kind, title) => {
      notices.push(`${kind}: ${title}`);
    },
    now: () => START + HOUR,
  });
  model.start();
  const publish = (list: CallSource[]) => {
    liveSources = list;
    live.value = list.map((source) => ({ path: source.path }) as LiveSession);
  };
  return { model, ticks, usageReport, cutHistory, settings, sources, publish, storage, store, notices };
}

/** Lets the store's read settle and the clock's reading follow. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('usage model', () => {
  it('cuts the history once and keeps it, then reads the clock over the tail with the windows before it', async () => {
    const { model, usageReport, cutHistory, settings, store } = setup();
    await settle();
    expect(model.report.value?.usage.windows).toEqual([OLD_WINDOW, { ...OLD_WINDOW, startMs: START }]);
    settings.value = { ...settings.value, usageLimits: { window: null, week: null } };
    expect(model.report.value).not.toBeNull();
    expect(cutHistory).toHaveBeenCalledTimes(1);
    expect(usageReport.mock.lastCall?.[4]).toEqual({ since: SINCE, withTail: false });
    expect(store.get(USAGE_KEY)).toMatchObject({ windows: [OLD_WINDOW], tail: { since: SINCE } });
  });

  it('takes the cut a start before kept for the same history, and cuts again for another', async () => {
    const sources = [callSource(summaryFixture({ path: '/p/a.jsonl', callLog: 'old' }))];
    const cut = { fingerprint: usageFingerprint(sources, []), windows: [OLD_WINDOW], tail: { since: SINCE, sources } };
    const warm = setup({ stored: { [USAGE_KEY]: cut } });
    await settle();
    expect(warm.cutHistory).not.toHaveBeenCalled();
    expect(warm.model.report.value?.usage.windows[0]).toEqual(OLD_WINDOW);

    warm.sources.value = [callSource(summaryFixture({ path: '/p/a.jsonl', callLog: 'old+new' }))];
    await settle();
    expect(warm.cutHistory).toHaveBeenCalledTimes(1);
    // The same history again (another scan of it) is not cut again.
    warm.sources.value = [callSource(summaryFixture({ path: '/p/a.jsonl', callLog: 'old+new' }))];
    await settle();
    expect(warm.cutHistory).toHaveBeenCalledTimes(1);
  });

  it('reads a live session’s newer log in place of its transcript’s, and a new transcript’s too', async () => {
    const { usageReport, publish } = setup();
    await settle();
    publish([
      callSource(summaryFixture({ path: '/p/a.jsonl', callLog: 'newer' })),
      callSource(summaryFixture({ path: '/p/b.jsonl', sessionId: 'b', callLog: 'b' })),
    ]);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(usageReport.mock.lastCall?.[0].map((s) => [s.path, s.callLog])).toEqual([
      ['/p/a.jsonl', 'newer'],
      ['/p/b.jsonl', 'b'],
    ]);
  });

  it('warns at 75, 90 and 100% once per window, and again in the next window', async () => {
    const { model, ticks, settings, notices } = setup();
    ticks.push(tickReport(75, null), tickReport(75, null), tickReport(90, null), tickReport(100, null), tickReport(75, null, START + 5 * HOUR));
    await settle();
    for (let i = 0; i < 4; i++) settings.value = { ...settings.value }; // a new reading, as the clock or a live session makes
    expect(model.report.value).not.toBeNull();
    expect(notices).toEqual([
      'window: 5-hour window 75% used',
      'window: 5-hour window 90% used',
      'window: 5-hour window limit reached',
      'window: 5-hour window 75% used',
    ]);
  });

  it('warns of the rolling week again once it has fallen below a level', async () => {
    const { ticks, settings, notices } = setup();
    ticks.push(tickReport(null, 90), tickReport(null, 90), tickReport(null, 0), tickReport(null, 90));
    await settle();
    for (let i = 0; i < 3; i++) settings.value = { ...settings.value };
    expect(notices).toEqual(['week: Weekly usage 90% used', 'week: Weekly usage 90% used']);
  });

  it('says nothing while notifications are off, yet keeps the level reached, so turning them on brings no burst', async () => {
    const quiet = setup({ notifications: false });
    quiet.ticks.push(tickReport(90, null));
    await settle();
    expect(quiet.notices).toEqual([]);
    expect(JSON.parse(quiet.storage.map.get(USAGE_ALERTS_KEY) ?? '')).toMatchObject({ windowStart: START, windowLevel: 90 });
  });
});
