// The usage windows as the page follows them. The host cuts each history once (the cut is kept
// in the store, so a warm start does not cut it again); its windows before the tail and the
// tail itself (see UsageTail), with each live session's newer log in place of its transcript's,
// are all a reading of the clock takes, every half minute. Then the desktop warnings at 75%,
// 90% and 100% of a limit, each once per window (or, for the rolling week, once until the
// usage falls below it again).
import { computed, effect, signal, type ReadonlySignal } from '@preact/signals';
import type { AnalysisCache } from '../history/analysisCache';
import { formatClock } from '../format/when';
import type { CallSource, LimitReading, LiveSession, ModelPrice, UsageLimit, UsageReport, UsageTail, UsageWindow } from '../records';
import type { Settings } from '../settings/settings';
import { parseJsonOrUndefined, readStored, type KeyValueStorage } from '../settings/storage';
import type { Coaching } from '../wasm/coaching';
import { failureText } from '../frame/failureText';
import { limitAmount } from './usageText';

/** The analysis store's key of the history's cut (KeptUsage). */
export const USAGE_KEY = 'usage';

/** Under this local-storage key, the warnings said: {"windowStart","windowLevel","weekLevel"}. */
export const USAGE_ALERTS_KEY = 'tallywise:usage-alerts';

// The clock the windows are read at moves on this often; the countdowns tick on their own.
const CLOCK_STEP_MS = 30_000;
// A live session's list comes many times a second while it works; the windows follow at most
// this often.
const LIVE_STEP_MS = 2_000;

export interface UsageDeps {
  coaching: Pick<Coaching, 'usageReport'>;
  /** The host's cut of a whole history (TranscriptBackend.usageReport). */
  cutHistory(sources: readonly CallSource[], models: readonly ModelPrice[]): Promise<UsageReport>;
  /** The analysis store, which keeps the history's cut for the next start. */
  cache: Pick<AnalysisCache, 'get' | 'set'>;
  /** Runs `callback` once the browser has drawn what the page has just changed. */
  whenDrawn(callback: () => void): void;
  /** The call sources of every transcript behind the history; null before there is one. */
  sources: ReadonlySignal<readonly CallSource[] | null>;
  /** The host's live list: a change means the live sessions' calls may have changed. */
  live: ReadonlySignal<readonly LiveSession[]>;
  /** The call sources of the live sessions, which their list leaves out. */
  liveSources(): Promise<CallSource[]>;
  settings: ReadonlySignal<Settings>;
  storage: KeyValueStorage;
  notify(kind: 'window' | 'week', title: string, body: string): Promise<void>;
  now(): number;
}

export interface UsageModel {
  /** The windows and the limits' readings, or null before the history's cut or when it failed. */
  readonly report: ReadonlySignal<UsageReport | null>;
  /** Why there is no report. */
  readonly failure: ReadonlySignal<string | null>;
  /** The window that used the most tokens so far, or null before the first. */
  readonly largestWindow: ReadonlySignal<UsageWindow | null>;
  /** Starts the clock and the desktop warnings. */
  start(): void;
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

/** The history's cut, kept between readings of the clock and between starts. */
interface KeptUsage {
  /** Of the sources and the model rows it was made from. */
  fingerprint: string;
  /** The windows before the tail's `since`. */
  windows: UsageWindow[];
  tail: UsageTail;
}

/**
 * Tells one history's sources and model rows from another's: the paths with the length and
 * end of each log (a log only grows, as its transcript does), and the rows. The text itself,
 * not a digest: joining it is the page's fastest way through thousands of sources.
 */
export function usageFingerprint(sources: readonly CallSource[], models: readonly ModelPrice[]): string {
  const lines = sources.map((source) => `${source.path}\t${source.callLog.length}\t${source.callLog.slice(-16)}`);
  lines.push(JSON.stringify(models));
  return lines.join('\n');
}

function readKept(value: unknown, fingerprint: string): KeptUsage | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const kept = value as Partial<KeptUsage>;
  const tail = kept.tail as Partial<UsageTail> | undefined;
  const whole = Array.isArray(kept.windows) && typeof tail?.since === 'number' && Array.isArray(tail.sources);
  return whole && kept.fingerprint === fingerprint ? (kept as KeptUsage) : undefined;
}

/** The tail's sources with each live session's log in place of its transcript's, and those of new transcripts. */
function withLive(sources: readonly CallSource[], live: readonly CallSource[]): CallSource[] {
  const fresher = new Map(live.map((source) => [source.path, source]));
  const merged = sources.map((source) => fresher.get(source.path) ?? source);
  const known = new Set(sources.map((source) => source.path));
  for (const [path, source] of fresher) if (!known.has(path)) merged.push(source);
  return merged;
}

export function createUsageModel(deps: UsageDeps): UsageModel {
  const clock = signal(deps.now());
  const live = signal<readonly CallSource[]>([]);
  const kept = signal<KeptUsage | null>(null);
  // The rows alone, so that another setting's change (a limit) does not look at the history again.
  const modelRows = computed(() => deps.settings.value.models);
  const cutFailure = signal<string | null>(null);

  let liveTimer: ReturnType<typeof setTimeout> | undefined;
  const followLive = () => {
    if (liveTimer !== undefined) return;
    liveTimer = setTimeout(() => {
      deps.liveSources().then(
        (sources) => {
          liveTimer = undefined;
          live.value = sources;
        },
        () => {
          liveTimer = undefined; // the next list asks again
        },
      );
    }, LIVE_STEP_MS);
  };

  // The store is read once, by the first cut: later ones find what this page wrote.
  let stored: Promise<unknown> | undefined;
  // The history last asked for, whose cut is kept or on its way: each history is cut once.
  let wanted = '';
  async function cut(sources: readonly CallSource[], models: readonly ModelPrice[]): Promise<void> {
    const fingerprint = usageFingerprint(sources, models);
    if (fingerprint === wanted) return;
    wanted = fingerprint;
    stored ??= deps.cache.get(USAGE_KEY).catch(() => undefined);
    const held = readKept(await stored, fingerprint);
    if (fingerprint !== wanted) return; // a newer history came meanwhile
    if (held !== undefined) {
      kept.value = held;
      return;
    }
    try {
      const { usage, tail } = await deps.cutHistory(sources, models);
      if (fingerprint !== wanted) return;
      const made = { fingerprint, windows: usage.windows.filter((w) => w.startMs < tail.since), tail };
      kept.value = made;
      cutFailure.value = null;
      void deps.cache.set(USAGE_KEY, made).catch(() => undefined);
    } catch (error) {
      if (fingerprint !== wanted) return;
      cutFailure.value = failureText(error);
      wanted = ''; // the next history tries again
    }
  }

  const outcome = computed((): { made: UsageReport } | { failure: string } | null => {
    const base = kept.value;
    if (base === null) return null;
    const { models, usageLimits } = deps.settings.value;
    try {
      const { since } = base.tail;
      const made = deps.coaching.usageReport(withLive(base.tail.sources, live.value), models, usageLimits, clock.value, {
        since,
        withTail: false,
      });
      return { made: { ...made, usage: { ...made.usage, windows: [...base.windows, ...made.usage.windows] }, tail: base.tail } };
    } catch (error) {
      return { failure: failureText(error) };
    }
  });
  const report = computed(() => (outcome.value !== null && 'made' in outcome.value ? outcome.value.made : null));
  const failure = computed(() =>
    outcome.value !== null && 'failure' in outcome.value ? outcome.value.failure : cutFailure.value,
  );
  const largestWindow = computed(() =>
    (report.value?.usage.windows ?? []).reduce<UsageWindow | null>((top, w) => (top === null || w.totalTokens > top.totalTokens ? w : top), null),
  );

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
    largestWindow,
    start() {
      setInterval(() => (clock.value = deps.now()), CLOCK_STEP_MS);
      // Without a live session there is no log to ask the host for.
      effect(() => {
        if (deps.live.value.length > 0) followLive();
        else if (live.peek().length > 0) live.value = [];
      });
      // A new history is cut once it is on screen: the cut of a long one takes a while.
      effect(() => {
        const sources = deps.sources.value;
        const models = modelRows.value;
        if (sources === null) return;
        deps.whenDrawn(() => void cut(sources, models));
      });
      effect(() => {
        const made = report.value;
        if (made !== null) warn(made);
      });
    },
  };
}
