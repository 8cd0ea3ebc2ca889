import { batch, signal, type ReadonlySignal } from '@preact/signals';
import type { AnalysisCache } from '../history/analysisCache';
import { HistoryScanner, type TranscriptAnalyser } from '../history/historyScanner';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { CoachConfig, CoachContext, Finding, ModelPrice, SessionSummary } from '../records';
import { defaultSettings, type Settings } from '../settings/settings';
import { failureText } from './failureText';
import type { ViewKey } from './tabs';

/** What the frame needs of the engine. */
export interface FrameEngine extends TranscriptAnalyser {
  readonly coachConfig: CoachConfig;
  /** A fresh copy of the built-in model catalog. */
  builtInModels(): ModelPrice[];
  /** Sessions started through an SDK, which the history leaves out. */
  isSdkSession(summary: SessionSummary): boolean;
}

/** The coaching evaluated over the history after each successful scan. */
export interface FrameCoaching {
  collectFindings(context: CoachContext): Finding[];
  /** The history's hygiene score from 0 to 100, or null without scored sessions. */
  hygieneScore(context: CoachContext, nowMs: number): number | null;
}

export interface FrameDeps {
  backend: TranscriptBackend;
  cache: AnalysisCache;
  engine: FrameEngine;
  /** Absent until the coaching rules are available; findings then stay empty. */
  coaching?: FrameCoaching;
  /** Subscribes to the tray's "check for updates" request. */
  onCheckUpdatesRequested(callback: () => void): void;
  now(): number;
}

/** The page's shared state and the actions that change it; views read it, never the reverse. */
export interface FrameModel {
  readonly view: ReadonlySignal<ViewKey>;
  /** The page's one settings record; views change its fields in place. */
  readonly settings: Settings;
  /** The last successful scan's sessions, oldest first, SDK sessions left out. */
  readonly sessions: ReadonlySignal<SessionSummary[]>;
  readonly findings: ReadonlySignal<Finding[]>;
  readonly hygiene: ReadonlySignal<number | null>;
  /** A scan is running, or the first one has not finished. */
  readonly loading: ReadonlySignal<boolean>;
  /** The last scan's failure text. */
  readonly loadError: ReadonlySignal<string | null>;
  readonly backend: TranscriptBackend;
  selectView(key: ViewKey): void;
  /** Scans the history again; resolves when this scan has ended, whatever its outcome. */
  rescan(): Promise<void>;
  /** The start-up steps, once the page is on screen. */
  start(): void;
}

export function createFrameModel(deps: FrameDeps): FrameModel {
  const view = signal<ViewKey>('overview');
  const settings = defaultSettings(deps.engine.builtInModels());
  const sessions = signal<SessionSummary[]>([]);
  const findings = signal<Finding[]>([]);
  const hygiene = signal<number | null>(null);
  const loading = signal(true);
  const loadError = signal<string | null>(null);
  // Scans may overlap (↻ during a scan, a settings change): only the latest started one decides
  // what is shown, and the loading panel stays until none is running.
  let scansRunning = 0;
  let latestScan = 0;

  function recompute(): void {
    if (deps.coaching === undefined) return;
    const context: CoachContext = { sessions: sessions.value, config: deps.engine.coachConfig };
    findings.value = deps.coaching.collectFindings(context);
    hygiene.value = deps.coaching.hygieneScore(context, deps.now());
  }

  async function rescan(): Promise<void> {
    const scan = ++latestScan;
    scansRunning++;
    batch(() => {
      loading.value = true;
      loadError.value = null;
    });
    // The scan keeps the model list as it is now, whatever a view edits meanwhile.
    const models = settings.models.map((row) => ({ ...row }));
    const scanner = new HistoryScanner(deps.backend, deps.cache, models, deps.engine.coachConfig, deps.engine);
    try {
      const all = await scanner.loadAll();
      if (scan === latestScan) {
        batch(() => {
          sessions.value = all.filter((summary) => !deps.engine.isSdkSession(summary));
          recompute();
        });
      }
    } catch (failure) {
      if (scan === latestScan) loadError.value = failureText(failure);
    } finally {
      scansRunning--;
      loading.value = scansRunning > 0;
    }
  }

  return {
    view,
    settings,
    sessions,
    findings,
    hygiene,
    loading,
    loadError,
    backend: deps.backend,
    selectView(key) {
      view.value = key;
    },
    rescan,
    start() {
      void rescan();
      deps.onCheckUpdatesRequested(() => {
        view.value = 'overview';
      });
    },
  };
}
