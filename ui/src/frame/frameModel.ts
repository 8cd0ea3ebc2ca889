// The page's shared state and the actions that change it, composed of small models: the
// history (historyModel), the settings (settingsModel), the live sessions (liveModel) and the
// updater (updateModel). Views read it, never the reverse.
import { computed, signal, type ReadonlySignal } from '@preact/signals';
import type { SkippedFile } from '../history/historyScanner';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { LiveHost } from '../live/liveHost';
import type { Finding, HistoryFigures, HistoryReport, ModelPrice, SessionSummary } from '../records';
import type { ModelListEngine } from '../settings/publishedModels';
import type { RateField, Settings } from '../settings/settings';
import { createUpdateModel, type UpdateModel } from '../update/updateModel';
import type { UpdateOperations, UpdateStatus } from '../update/updateStatus';
import { PROJECTS_FOLDER } from '../projectsFolder';
import { createHistoryModel, type HistoryDeps, type HistoryEngine, type ScanCount } from './historyModel';
import { createUsageModel, type UsageModel } from '../usage/usageModel';
import { createLiveModel, type LiveModel } from './liveModel';
import { createSettingsModel } from './settingsModel';
import { isViewKey, type ViewKey } from './tabs';

/** What the frame needs of the engine. */
export type FrameEngine = HistoryEngine & ModelListEngine;

// The longest the other start-up steps wait for the first scan's outcome to be drawn.
const START_STEPS_DELAY_MS = 2_000;

/** What the frame needs: what its history needs, and the rest of the page's doors. */
export interface FrameDeps extends HistoryDeps {
  /** The tab shown first: the one chosen while the engine loaded, or the overview. */
  initialView?: ViewKey;
  /** The host's live tracker. */
  live: LiveHost;
  engine: FrameEngine;
  /** Fetches the maker's published model list; yields its text, rejects with an error text. */
  fetchModelList(): Promise<string>;
  /** The host's updater. */
  updater: UpdateOperations;
  /** Subscribes to the tray's "check for updates" request. */
  onCheckUpdatesRequested(callback: () => void): void;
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
  /** The usage windows and the limits' readings. */
  readonly usage: UsageModel;
  /** The projects folder the host reads, as the user knows it. */
  readonly projectsFolder: ReadonlySignal<string>;
  /** The last update check and a running install. */
  readonly update: UpdateModel;
  readonly backend: TranscriptBackend;
  selectView(key: ViewKey): void;
  /** Shows Sessions with the detail of the session at `path` open (a finding's link). */
  openSession(path: string): void;
  /** The session openSession asked for, handed over once, to the Sessions view it opened. */
  takeOpenedSession(): string | null;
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

export function createFrameModel(deps: FrameDeps): FrameModel {
  const view = signal<ViewKey>(deps.initialView ?? 'overview');
  let openedSession: string | null = null;
  const config = createSettingsModel(deps);
  const { settings } = config;
  const history = createHistoryModel(deps);
  const projectsFolder = signal(PROJECTS_FOLDER);
  const update = createUpdateModel(deps.updater);
  const live = createLiveModel(deps.live);
  const usage = createUsageModel({
    coaching: deps.coaching,
    cutHistory: deps.backend.usageReport,
    cache: deps.cache,
    whenDrawn: deps.whenDrawn,
    sources: history.callSources,
    live: live.sessions,
    liveSources: deps.live.callSources,
    settings,
    storage: deps.storage,
    notify: deps.live.notifyUsage,
    now: deps.now,
  });

  const rescan = (options?: { inPlace?: boolean }) => history.rescan(settings.value, options);

  /**
   * Adopts the freshly published list unless the user's own rates stand. The history never
   * waits on the network: the first scan has already started with the stored list, and only a
   * list that analyses differently costs a second one.
   */
  async function adoptPublishedModels(): Promise<void> {
    const rows = await config.fetchPublished();
    if (rows === null || settings.value.modelsCustomized) return;
    const { coachConfig } = deps.engine;
    if (deps.engine.analysisKey(rows, coachConfig) === deps.engine.analysisKey(settings.value.models, coachConfig)) return;
    // Not saved here: the rows are already stored as the published copy.
    changeSettings({ models: rows });
    await rescan();
  }

  function changeSettings(change: Partial<Settings>): void {
    config.change(change);
    if (change.models !== undefined || change.desktopNotifications !== undefined) {
      void live.follow(settings.value.models, settings.value.desktopNotifications);
    }
  }

  async function onSave(): Promise<void> {
    if (!config.save()) return;
    if (history.analysesDifferently(settings.value)) await rescan({ inPlace: true });
  }

  const report = history.report;
  return {
    view,
    settings,
    report,
    sessions: computed(() => report.value.sessions),
    findings: computed(() => report.value.findings),
    hygiene: computed(() => report.value.hygiene),
    hygieneGrade: history.hygieneGrade,
    figuresNow: history.figuresNow,
    loading: history.loading,
    progress: history.progress,
    skipped: history.skipped,
    removedPaths: history.removedPaths,
    loadError: history.loadError,
    live,
    usage,
    projectsFolder,
    update,
    backend: deps.backend,
    selectView(key) {
      view.value = key;
    },
    openSession(path) {
      openedSession = path;
      view.value = 'sessions';
    },
    takeOpenedSession() {
      const path = openedSession;
      openedSession = null;
      return path;
    },
    changeSettings,
    settingsNotice: config.notice,
    onSave,
    onEditRate(index, field, value) {
      changeSettings({ modelsCustomized: true, models: config.editedModels(index, field, value) });
      return onSave();
    },
    referenceModels: config.referenceModels,
    async onResetModels() {
      const rows = await config.fetchPublished();
      changeSettings({ models: config.defaultModels(rows), modelsCustomized: false });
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
      usage.start();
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
