import { batch, signal, type ReadonlySignal } from '@preact/signals';
import type { AnalysisCache } from '../history/analysisCache';
import type { Coaching, Engine, Finding } from '../engine';
import { HistoryScanner } from '../history/historyScanner';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { SessionSummary } from '../records';
import { defaultSettings, type Settings } from '../settings/settings';
import { failureText } from './failureText';
import type { ViewKey } from './tabs';

/** What the frame needs of the engine. */
export type FrameEngine = Pick<Engine, 'coachConfig' | 'builtInModels' | 'isSdkSession' | 'analysisKey' | 'summarize'>;

/** The coaching evaluated over the history after each successful scan. */
export type FrameCoaching = Pick<Coaching, 'collectFindings' | 'hygieneScore'>;

export interface FrameDeps {
  backend: TranscriptBackend;
  cache: AnalysisCache;
  engine: FrameEngine;
  /** Without it, findings stay empty and hygiene unset. */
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
    const { coachConfig } = deps.engine;
    findings.value = deps.coaching.collectFindings(sessions.value, coachConfig);
    hygiene.value = deps.coaching.hygieneScore(sessions.value, coachConfig, deps.now());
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
