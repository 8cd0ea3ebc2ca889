import { batch, computed, signal, type ReadonlySignal } from '@preact/signals';
import type { AnalysisCache } from '../history/analysisCache';
import { HistoryScanner, type ScanTally, type SkippedFile } from '../history/historyScanner';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { LiveHost } from '../live/liveHost';
import type { Finding, HistoryFigures, HistoryReport, ModelPrice, SessionSummary } from '../records';
import {
  loadPublishedModels,
  publishedOrBuiltInModels,
  refreshPublishedModels,
  type ModelListEngine,
} from '../settings/publishedModels';
import { copyModels, type RateField, type Settings } from '../settings/settings';
import { loadSettings, saveSettings } from '../settings/settingsStore';
import type { KeyValueStorage } from '../settings/storage';
import { createUpdateModel, type UpdateModel } from '../update/updateModel';
import type { UpdateOperations, UpdateStatus } from '../update/updateStatus';
import type { Coaching } from '../wasm/coaching';
import type { Engine } from '../wasm/engine';
import { coachHistory, isKeptCoaching, type HistoryCoaching } from './coachHistory';
import { failureText } from './failureText';
import { PROJECTS_FOLDER } from '../projectsFolder';
import { isViewKey, type ViewKey } from './tabs';
import { createLiveModel, type LiveModel } from './liveModel';

/** What the frame needs of the engine. */
export type FrameEngine = Pick<Engine, 'coachConfig' | 'analysisKey'> & ModelListEngine;

/** The coaching the frame runs over each successful scan. */
export type FrameCoaching = HistoryCoaching & Pick<Coaching, 'gradeText' | 'warmUp'>;

/** How far the running scan is, in files. */
export interface ScanCount {
  done: number;
  total: number;
}

// A scan that ends sooner shows no count: it would only flicker.
const PROGRESS_DELAY_MS = 250;
// The longest the other start-up steps wait for the first scan's outcome to be drawn.
const START_STEPS_DELAY_MS = 2_000;

export interface FrameDeps {
  /** The tab shown first: the one chosen while the engine loaded, or the overview. */
  initialView?: ViewKey;
  backend: TranscriptBackend;
  /** The host's live tracker. */
  live: LiveHost;
  cache: AnalysisCache;
  engine: FrameEngine;
  coaching: FrameCoaching;
  /** Runs `callback` once the browser has drawn what the page has just changed. */
  whenDrawn(callback: () => void): void;
  /**
   * Told of every scan whose result has been drawn, with its start (performance.now()) and
   * the writing of what it found to the store, which starts then.
   */
  onScanShown(tally: ScanTally, startedAt: number, stored: Promise<void>): void;
  /** The webview's local storage, which keeps the settings and the published model list. */
  storage: KeyValueStorage;
  /** Fetches the maker's published model list; yields its text, rejects with an error text. */
  fetchModelList(): Promise<string>;
  /** The host's updater. */
  updater: UpdateOperations;
  /** Subscribes to the tray's "check for updates" request. */
  onCheckUpdatesRequested(callback: () => void): void;
  now(): number;
}

/** The page's shared state and the actions that change it; views read it, never the reverse. */
export interface FrameModel {
  readonly view: ReadonlySignal<ViewKey>;
  /** The page's one settings record; a change replaces it, so everything showing it follows. */
  readonly settings: ReadonlySignal<Settings>;
  /** The coached history of the last successful scan. */
  readonly report: ReadonlySignal<HistoryReport>;
  /** The report's sessions: oldest first, SDK sessions left out. */
  readonly sessions: ReadonlySignal<SessionSummary[]>;
  readonly findings: ReadonlySignal<Finding[]>;
  readonly hygiene: ReadonlySignal<number | null>;
  /** The letter of `hygiene`, "—" without one. */
  readonly hygieneGrade: ReadonlySignal<string>;
  /**
   * The report's figures that move with the clock (hygiene, the week, the 30 days) made at
   * this moment, with the hygiene's letter: for a view built now, in an app left running for
   * days.
   */
  figuresNow(): HistoryFigures & { hygieneGrade: string };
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
  /** The host's live list and why it cannot be followed. */
  readonly live: LiveModel;
  /** The projects folder the host reads, as the user knows it. */
  readonly projectsFolder: ReadonlySignal<string>;
  /** The last update check and a running install. */
  readonly update: UpdateModel;
  readonly backend: TranscriptBackend;
  selectView(key: ViewKey): void;
  /** Changes fields of the settings record. */
  changeSettings(change: Partial<Settings>): void;
  /**
   * What went wrong with the settings: saved rates that could not be used, or a save the store
   * refused (a full store); null otherwise.
   */
  readonly settingsNotice: ReadonlySignal<string | null>;
  /**
   * Stores the settings, then, when what the history is analysed under changed since the last
   * scan (the model rows, whether removed sessions are kept), scans again in place. A storage
   * failure is kept in settingsNotice, and nothing is scanned.
   */
  onSave(): Promise<void>;
  /**
   * The user committed a rate or window: a new model list with a new row `index` whose `field`
   * is `value` (null for an emptied field), marked customised, then as onSave.
   */
  onEditRate(index: number, field: RateField, value: number | null): Promise<void>;
  /** The rows a user's edit departs from: the published list, or the built-in catalog. */
  readonly referenceModels: ReadonlySignal<ModelPrice[]>;
  /**
   * Back to the published list (fetched again, or the stored copy, or the built-in catalog),
   * no longer customised, then as onSave.
   */
  onResetModels(): Promise<void>;
  /** Checks for an update, keeps the outcome for the banner and resolves with it. */
  onCheckUpdates(): Promise<UpdateStatus>;
  /**
   * Scans the history again; resolves when this scan has ended, whatever its outcome. A scan
   * `inPlace` leaves the view standing until its result replaces the old one.
   */
  rescan(options?: { inPlace?: boolean }): Promise<void>;
  /** The start-up steps, once the page is on screen. */
  start(): void;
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

export function createFrameModel(deps: FrameDeps): FrameModel {
  const view = signal<ViewKey>(deps.initialView ?? 'overview');
  // The stored published rows are the default list before anything shows, so a start without
  // the network prices as the last one with it did.
  const storedModels = loadPublishedModels(deps.storage, deps.engine);
  const loaded = loadSettings(deps.storage, publishedOrBuiltInModels(storedModels, deps.engine));
  // The user's own rows are held to the published list's form: rows that no longer have it
  // (an older version's, a damaged store) would fail every analysis, and with it every view
  // that could reset them.
  const modelsUnusable = loaded.modelsCustomized && !deps.engine.isValidPublishedModelList({ version: 1, models: loaded.models });
  if (modelsUnusable) loaded.models = publishedOrBuiltInModels(storedModels, deps.engine);
  const settings = signal(loaded);
  const settingsNotice = signal<string | null>(
    modelsUnusable ? 'Your saved model rates could not be read; the published rates stand in until you edit or reset them.' : null,
  );
  const report = signal(emptyReport);
  const hygieneGrade = signal(deps.coaching.gradeText(null));
  const loading = signal(true);
  const referenceModels = signal(publishedOrBuiltInModels(storedModels, deps.engine));
  const loadError = signal<string | null>(null);
  const progress = signal<ScanCount | null>(null);
  const skipped = signal<SkippedFile[]>([]);
  const removedPaths = signal<ReadonlySet<string>>(new Set());
  const projectsFolder = signal(PROJECTS_FOLDER);
  const update = createUpdateModel(deps.updater);
  const live = createLiveModel(deps.live);
  // Scans may overlap (↻ during a scan, a settings change): only the latest started one decides
  // what is shown, and the loading panel stays until no scan that shows it is running.
  let scansRunning = 0;
  // What the latest scan analysed under: the analysis key and whether removed sessions stay.
  let scannedUnder: string | null = null;
  const analysedUnder = (s: Settings) =>
    `${s.keepRemovedSessions}:${deps.engine.analysisKey(s.models, deps.engine.coachConfig)}`;
  let latestScan = 0;
  let warmedUp = false;

  // While the host analyses, a made-up coached history makes the JavaScript engine compile what
  // the scan's own report will run; a scan the store serves whole has no time to spare for it.
  function warmUpWhileAnalysing(done: number, total: number): void {
    if (warmedUp || done === total) return;
    warmedUp = true;
    setTimeout(() => deps.coaching.warmUp(deps.now()), 0);
  }

  async function rescan({ inPlace = false } = {}): Promise<void> {
    const scan = ++latestScan;
    const shownLoading = !inPlace;
    if (shownLoading) scansRunning++;
    scannedUnder = analysedUnder(settings.value);
    batch(() => {
      if (shownLoading) loading.value = true;
      loadError.value = null;
    });
    // The scan keeps the model list as it is now, whatever a view edits meanwhile.
    const models = settings.value.models.map((row) => ({ ...row }));
    const { coachConfig } = deps.engine;
    const started = performance.now();
    const scanner = new HistoryScanner(
      deps.backend,
      deps.cache,
      models,
      coachConfig,
      deps.engine,
      deps.storage,
      settings.value.keepRemovedSessions,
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
      const all = await scanner.loadAll((done, total) => {
        warmUpWhileAnalysing(done, total);
        count = { done, total };
        if (revealed && scan === latestScan) progress.value = count;
      }, isKeptCoaching);
      if (scan === latestScan) {
        const { report: coached, fresh } = coachHistory(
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

  async function fetchPublished(): Promise<ModelPrice[] | null> {
    const rows = await refreshPublishedModels(deps.fetchModelList, deps.storage, deps.engine, deps.now);
    if (rows !== null) referenceModels.value = copyModels(rows);
    return rows;
  }

  /**
   * Adopts the freshly published list unless the user's own rates stand. The history never
   * waits on the network: the first scan has already started with the stored list, and only a
   * list that analyses differently costs a second one.
   */
  async function adoptPublishedModels(): Promise<void> {
    const rows = await fetchPublished();
    if (rows === null || settings.value.modelsCustomized) return;
    const { coachConfig } = deps.engine;
    if (deps.engine.analysisKey(rows, coachConfig) === deps.engine.analysisKey(settings.value.models, coachConfig)) return;
    // Not saved here: the rows are already stored as the published copy.
    changeSettings({ models: rows });
    await rescan();
  }

  function changeSettings(change: Partial<Settings>): void {
    settings.value = { ...settings.value, ...change };
    if (change.models !== undefined || change.desktopNotifications !== undefined) {
      void live.follow(settings.value.models, settings.value.desktopNotifications);
    }
  }

  async function onSave(): Promise<void> {
    try {
      saveSettings(deps.storage, settings.value);
      settingsNotice.value = null;
    } catch (failure) {
      settingsNotice.value = `The settings could not be saved: ${failureText(failure)}`;
      return;
    }
    if (analysedUnder(settings.value) !== scannedUnder) await rescan({ inPlace: true });
  }

  return {
    view,
    settings,
    report,
    sessions: computed(() => report.value.sessions),
    findings: computed(() => report.value.findings),
    hygiene: computed(() => report.value.hygiene),
    hygieneGrade,
    figuresNow() {
      const { sessions, scores } = report.value;
      const figures = deps.coaching.historyFigures(sessions, scores, deps.engine.coachConfig, deps.now());
      return { ...figures, hygieneGrade: deps.coaching.gradeText(figures.hygiene) };
    },
    loading,
    progress,
    skipped,
    removedPaths,
    loadError,
    live,
    projectsFolder,
    update,
    backend: deps.backend,
    selectView(key) {
      view.value = key;
    },
    changeSettings,
    settingsNotice,
    onSave,
    onEditRate(index, field, value) {
      // A new list with a new row: lists handed out before (to a scan, to the host) stay as they were.
      const models = settings.value.models.map((row, i) => (i === index ? { ...row, [field]: value } : row));
      changeSettings({ modelsCustomized: true, models });
      return onSave();
    },
    referenceModels,
    async onResetModels() {
      const rows = await fetchPublished();
      changeSettings({ models: publishedOrBuiltInModels(rows, deps.engine), modelsCustomized: false });
      await onSave();
    },
    onCheckUpdates: update.check,
    rescan,
    start() {
      // The history comes first: on two cores, the other steps' host calls and the update
      // panel's redraw slowed the first scan. They start once its outcome is drawn, or after
      // START_STEPS_DELAY_MS should the scan take longer.
      let stepsStarted = false;
      const startOtherSteps = () => {
        if (stepsStarted) return;
        stepsStarted = true;
        void adoptPublishedModels();
        void update.check(true);
        void live.start(settings.value.models, settings.value.desktopNotifications);
      };
      deps.backend.projectsRoot().then(
        (root) => {
          projectsFolder.value = root;
        },
        () => undefined, // the usual place stands in
      );
      void rescan().then(() => deps.whenDrawn(startOtherSteps));
      setTimeout(startOtherSteps, START_STEPS_DELAY_MS);
      deps.onCheckUpdatesRequested(() => {
        view.value = 'overview';
        void update.check();
      });
      // A clicked desktop notification shows what it was about.
      deps.live
        .onShowView((key) => {
          if (isViewKey(key)) view.value = key;
        })
        .catch(() => undefined);
    },
  };
}
