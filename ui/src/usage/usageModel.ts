// The usage windows as the page follows them: cut from the history's call logs, with each live
// session's newer log in place of its transcript's, at a clock that moves on every half
// minute; and the desktop warnings at 75%, 90% and 100% of a limit, each once per window (or,
// for the rolling week, once until the usage falls below it again).
import { computed, effect, signal, type ReadonlySignal } from '@preact/signals';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatClock } from '../format/when';
import type { LimitReading, LiveSession, UsageLimit, UsageReport } from '../records';
import type { Settings } from '../settings/settings';
import { parseJsonOrUndefined, readStored, type KeyValueStorage } from '../settings/storage';
import { callSource, type CallSource, type Coaching } from '../wasm/coaching';
import { failureText } from '../frame/failureText';

/** Under this local-storage key, the warnings said: {"windowStart","windowLevel","weekLevel"}. */
export const USAGE_ALERTS_KEY = 'tallywise:usage-alerts';

// The clock the windows are read at moves on this often; the countdowns tick on their own.
const CLOCK_STEP_MS = 30_000;
// A live session's list comes many times a second while it works; the windows follow at most
// this often.
const LIVE_STEP_MS = 2_000;

export interface UsageDeps {
  coaching: Pick<Coaching, 'usageReport'>;
  /** The call sources of every transcript behind the history. */
  sources: ReadonlySignal<readonly CallSource[]>;
  live: ReadonlySignal<readonly LiveSession[]>;
  settings: ReadonlySignal<Settings>;
  storage: KeyValueStorage;
  notify(kind: 'window' | 'week', title: string, body: string): Promise<void>;
  now(): number;
}

export interface UsageModel {
  /** The windows and the limits' readings, or null when they could not be made. */
  readonly report: ReadonlySignal<UsageReport | null>;
  /** Why there is no report. */
  readonly failure: ReadonlySignal<string | null>;
  /** Starts the clock and the desktop warnings. */
  start(): void;
}

/** An amount in a limit's unit: "1.2M tokens" or "$38.10". */
export function limitAmount(amount: number, unit: UsageLimit['unit']): string {
  return unit === 'usd' ? formatUsd(amount) : `${formatTokens(amount)} tokens`;
}

interface AlertsSaid {
  windowStart: number;
  windowLevel: number;
  weekLevel: number;
}

function readSaid(storage: KeyValueStorage): AlertsSaid {
  const value = parseJsonOrUndefined(readStored(storage, USAGE_ALERTS_KEY) ?? '');
  const said = (typeof value === 'object' && value !== null ? value : {}) as Partial<Record<keyof AlertsSaid, unknown>>;
  const number = (n: unknown) => (typeof n === 'number' && Number.isFinite(n) ? n : 0);
  return { windowStart: number(said.windowStart), windowLevel: number(said.windowLevel), weekLevel: number(said.weekLevel) };
}

function windowAlert(reading: LimitReading, unit: UsageLimit['unit'], endMs: number): [string, string] {
  const title = reading.level >= 100 ? '5-hour window limit reached' : `5-hour window ${reading.level}% used`;
  return [title, `${limitAmount(reading.used, unit)} of ${limitAmount(reading.limit, unit)}; resets at ${formatClock(endMs)}.`];
}

function weekAlert(reading: LimitReading, unit: UsageLimit['unit']): [string, string] {
  const title = reading.level >= 100 ? 'Weekly limit reached' : `Weekly usage ${reading.level}% used`;
  return [title, `${limitAmount(reading.used, unit)} of ${limitAmount(reading.limit, unit)} in the last 7 days.`];
}

export function createUsageModel(deps: UsageDeps): UsageModel {
  const clock = signal(deps.now());
  const live = signal<readonly LiveSession[]>(deps.live.value);

  let liveTimer: ReturnType<typeof setTimeout> | undefined;
  const followLive = () => {
    if (liveTimer !== undefined) return;
    liveTimer = setTimeout(() => {
      liveTimer = undefined;
      live.value = deps.live.value;
    }, LIVE_STEP_MS);
  };

  const sources = computed(() => {
    const fresher = new Map(live.value.map((session) => [session.path, callSource(session.summary)]));
    const merged = deps.sources.value.map((source) => fresher.get(source.path) ?? source);
    const known = new Set(deps.sources.value.map((source) => source.path));
    for (const [path, source] of fresher) if (!known.has(path)) merged.push(source);
    return merged;
  });

  const outcome = computed((): { made: UsageReport } | { failure: string } => {
    const { models, usageLimits } = deps.settings.value;
    try {
      return { made: deps.coaching.usageReport(sources.value, models, usageLimits, clock.value) };
    } catch (error) {
      return { failure: failureText(error) };
    }
  });
  const report = computed(() => ('made' in outcome.value ? outcome.value.made : null));
  const failure = computed(() => ('failure' in outcome.value ? outcome.value.failure : null));

  function warn(made: UsageReport): void {
    const { usageLimits, desktopNotifications } = deps.settings.value;
    const said = readSaid(deps.storage);
    const next = { ...said };
    const say = (kind: 'window' | 'week', [title, body]: [string, string]) => {
      if (desktopNotifications) void deps.notify(kind, title, body).catch(() => undefined);
    };
    const current = made.usage.current;
    if (made.windowLimit !== null && current !== null && usageLimits.window !== null) {
      const before = said.windowStart === current.startMs ? said.windowLevel : 0;
      if (made.windowLimit.level > before) say('window', windowAlert(made.windowLimit, usageLimits.window.unit, current.endMs));
      next.windowStart = current.startMs;
      next.windowLevel = Math.max(before, made.windowLimit.level);
    }
    if (made.weekLimit !== null && usageLimits.week !== null) {
      if (made.weekLimit.level > said.weekLevel) say('week', weekAlert(made.weekLimit, usageLimits.week.unit));
      // The week rolls: once below a level again, crossing it is news again.
      next.weekLevel = made.weekLimit.level;
    }
    if (next.windowStart === said.windowStart && next.windowLevel === said.windowLevel && next.weekLevel === said.weekLevel) return;
    try {
      deps.storage.setItem(USAGE_ALERTS_KEY, JSON.stringify(next));
    } catch {
      // A full store only risks a warning said twice.
    }
  }

  return {
    report,
    failure,
    start() {
      setInterval(() => (clock.value = deps.now()), CLOCK_STEP_MS);
      effect(() => {
        deps.live.value;
        followLive();
      });
      effect(() => {
        const made = report.value;
        if (made !== null) warn(made);
      });
    },
  };
}
