import { batch, signal, type ReadonlySignal } from '@preact/signals';
import type { AnalysisCache } from '../history/analysisCache';
import { HistoryScanner, type HistoryHeadStart, type ScanTally, type SkippedFile } from '../history/historyScanner';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { CallSource, HistoryFigures, HistoryReport } from '../records';
import type { Settings } from '../settings/settings';
import type { KeyValueStorage } from '../settings/storage';
import type { Coaching } from '../wasm/coaching';
import type { Engine } from '../wasm/engine';
import { coachHistory, isKeptCoaching, type HistoryCoaching } from './coachHistory';
import { failureText } from './failureText';

/** What the history needs of the engine. */
export type HistoryEngine = Pick<Engine, 'coachConfig' | 'analysisKey' | 'repriceSummaries'>;

/** The coaching run over each successful scan. */
export type FrameCoaching = HistoryCoaching & Pick<Coaching, 'gradeText' | 'warmUp' | 'usageReport'>;

/** How far the running scan is, in files. */
export interface ScanCount {
  done: number;
  total: number;
}

// A scan that ends sooner shows no count: it would only flicker.
const PROGRESS_DELAY_MS = 250;

export interface HistoryDeps {
  backend: TranscriptBackend;
  cache: AnalysisCache;
  engine: HistoryEngine;
  coaching: FrameCoaching;
  /** The webview's local storage, which keeps the settings and the published model list. */
  storage: KeyValueStorage;
  /** Runs `callback` once the browser has drawn what the page has just changed. */
  whenDrawn(callback: () => void): void;
  /**
   * Told of every scan whose result has been drawn, with its start (performance.now()) and
   * the writing of what it found to the store, which starts then.
   */
  onScanShown(tally: ScanTally, startedAt: number, stored: Promise<void>): void;
  now(): number;
  /** The first scan's first reads, when the page started them before the engine was in. */
  headStart?: HistoryHeadStart;
}

/** The report before any scan has ended. */
export const emptyReport: HistoryReport = {
  sessions: [],
  findings: [],
  hygiene: null,
  scores: [],
  weekTotals: { thisWeekTokens: 0, lastWeekTokens: 0, thisWeekCostUsd: 0 },
  weekChange: '',
  daily: { entries: [], max: 1 },
};

/** The coached history of the latest scan, and the scans that make it. */
export interface HistoryModel {
  readonly report: ReadonlySignal<HistoryReport>;
  /** The letter of the report's hygiene, "—" without one. */
  readonly hygieneGrade: ReadonlySignal<string>;
  /**
   * A scan that replaces the view is running, or the first one has not finished; a scan after a
   * settings change runs in place, under the view it updates.
   */
  readonly loading: ReadonlySignal<boolean>;
  /** How far the latest scan is, once it has run for a quarter second; null otherwise. */
  readonly progress: ReadonlySignal<ScanCount | null>;
  /** The files the last successful scan could not read, with the reasons. */
  readonly skipped: ReadonlySignal<SkippedFile[]>;
  /** The paths of the transcripts the history kept after their files were deleted. */
  readonly removedPaths: ReadonlySignal<ReadonlySet<string>>;
  /** The last scan's failure text. */
  readonly loadError: ReadonlySignal<string | null>;
  /** The call sources of every transcript behind the report, subagents' included; null before the first scan's end. */
  readonly callSources: ReadonlySignal<readonly CallSource[] | null>;
  /**
   * Scans under `settings` (as they are when it starts); resolves when this scan has ended,
   * whatever its outcome. A scan `inPlace` leaves the view standing until its result replaces
   * the old one.
   */
  rescan(settings: Settings, options?: { inPlace?: boolean }): Promise<void>;
  /** Whether a scan under `settings` could find another history than the latest one did. */
  analysesDifferently(settings: Settings): boolean;
  /** The report's figures that move with the clock, made now, with the hygiene's letter. */
  figuresNow(): HistoryFigures & { hygieneGrade: string };
}

export function createHistoryModel(deps: HistoryDeps): HistoryModel {
  const report = signal(emptyReport);
  const hygieneGrade = signal(deps.coaching.gradeText(null));
  const loading = signal(true);
  const loadError = signal<string | null>(null);
  const progress = signal<ScanCount | null>(null);
  const skipped = signal<SkippedFile[]>([]);
  const removedPaths = signal<ReadonlySet<string>>(new Set());
  const callSources = signal<readonly CallSource[] | null>(null);
  // Scans may overlap (↻ during a scan, a settings change): only the latest started one decides
  // what is shown, and the loading panel stays until no scan that shows it is running.
  let scansRunning = 0;
  let latestScan = 0;
  let warmedUp = false;
  let headStart = deps.headStart;
  // What the latest scan analysed under: the analysis key and whether removed sessions stay.
  let scannedUnder: string | null = null;
  const analysedUnder = (s: Settings) =>
    `${s.keepRemovedSessions}:${deps.engine.analysisKey(s.models, deps.engine.coachConfig)}`;

  // While the host analyses, a made-up coached history makes the JavaScript engine compile what
  // the scan's own report will run; a scan the store serves whole has no time to spare for it.
  function warmUpWhileAnalysing(done: number, total: number): void {
    if (warmedUp || done === total) return;
    warmedUp = true;
    setTimeout(() => deps.coaching.warmUp(deps.now()), 0);
  }

  async function rescan(settings: Settings, { inPlace = false } = {}): Promise<void> {
    const scan = ++latestScan;
    const shownLoading = !inPlace;
    if (shownLoading) scansRunning++;
    scannedUnder = analysedUnder(settings);
    batch(() => {
      if (shownLoading) loading.value = true;
      loadError.value = null;
    });
    const { coachConfig } = deps.engine;
    const started = performance.now();
    const scanner = new HistoryScanner(
      deps.backend,
      deps.cache,
      settings.models,
      coachConfig,
      deps.engine,
      deps.storage,
      settings.keepRemovedSessions,
    );
    let count: ScanCount = { done: 0, total: 0 };
    let revealed = false;
    progress.value = null;
    const reveal = setTimeout(() => {
      revealed = true;
      if (scan === latestScan) progress.value = count;
    }, PROGRESS_DELAY_MS);
    let shown = false;
    try {
      const reads = headStart;
      headStart = undefined;
      const all = await scanner.loadAll(
        (done, total) => {
          warmUpWhileAnalysing(done, total);
          count = { done, total };
          if (revealed && scan === latestScan) progress.value = count;
        },
        isKeptCoaching,
        reads,
      );
      if (scan === latestScan) {
        const { report: coached, sources, fresh } = coachHistory(
          deps.coaching,
          all,
          coachConfig,
          deps.now(),
          scanner.coaching,
          scanner.recordServes,
        );
        if (fresh !== undefined) scanner.keep(fresh);
        batch(() => {
          report.value = coached;
          callSources.value = sources;
          skipped.value = scanner.skipped;
          removedPaths.value = new Set(scanner.removed.map((summary) => summary.path));
          hygieneGrade.value = deps.coaching.gradeText(coached.hygiene);
        });
        shown = true;
      }
    } catch (failure) {
      if (scan === latestScan) loadError.value = failureText(failure);
    } finally {
      clearTimeout(reveal);
      if (scan === latestScan) progress.value = null;
      if (shownLoading) scansRunning--;
      loading.value = scansRunning > 0;
    }
    const settled = shown && !loading.value;
    // The store is written once the outcome is on screen, so its work never delays it.
    deps.whenDrawn(() => {
      const stored = scanner.store();
      if (settled) deps.onScanShown(scanner.tally, started, stored);
    });
  }

  return {
    report,
    hygieneGrade,
    loading,
    progress,
    skipped,
    removedPaths,
    loadError,
    callSources,
    rescan,
    analysesDifferently: (settings) => analysedUnder(settings) !== scannedUnder,
    figuresNow() {
      const { sessions, scores } = report.value;
      const figures = deps.coaching.historyFigures(sessions, scores, deps.engine.coachConfig, deps.now());
      return { ...figures, hygieneGrade: deps.coaching.gradeText(figures.hygiene) };
    },
  };
}
