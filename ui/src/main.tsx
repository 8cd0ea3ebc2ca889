import { render } from 'preact';
import { signal } from '@preact/signals';
import './theme/fonts.css';
import './theme/theme.css';
import { loadEngine } from './wasm/loadEngine';
import { App, EngineWaitApp } from './frame/App';
import { failureText } from './frame/failureText';
import { createFrameModel } from './frame/frameModel';
import { whenDrawn } from './frame/whenDrawn';
import { createAnalysisCache } from './history/analysisCache';
import { startHistoryReads } from './history/historyScanner';
import { createTranscriptBackend } from './history/transcriptBackend';
import { createLiveHost } from './live/liveHost';
import { fetchUrl, invoke } from './host';
import { modelListUrl } from './settings/modelListUrl';
import type { ViewKey } from './frame/tabs';
import { hostUpdater, onCheckUpdatesRequested } from './update/hostUpdater';

declare global {
  interface Window {
    /** The fetch of engine.wasm that the page's head starts. */
    engineResponse?: Promise<Response>;
  }
}

const root = document.getElementById('app');
if (root === null) throw new Error('the page has no #app element');
const page: HTMLElement = root;

// The tab chosen before the frame model exists.
const chosenView = signal<ViewKey>('overview');

// Opened while the engine loads, so that the first scan finds the store open.
const cache = createAnalysisCache(indexedDB, { openAtOnce: true });
const backend = createTranscriptBackend();

// The built-in catalog comes from the engine, so the frame model is created once the engine is
// in. The engine is fetched and compiled while the frame draws the navigation bar over the
// loading panel; after a failed load, the bar and its ↻ are all there is.
function boot(): void {
  // The page's head started the first fetch; a retry fetches again.
  const started = window.engineResponse;
  window.engineResponse = undefined;
  const loading = loadEngine('/engine.wasm', started);
  // The first scan's reads need no engine: the store and the host answer while it compiles.
  const headStart = startHistoryReads(backend, cache, window.localStorage);
  render(<EngineWaitApp view={chosenView} failure={null} onRetry={() => undefined} />, page);
  loading.then(
    (loaded) => {
      const model = createFrameModel({
        initialView: chosenView.value,
        backend,
        headStart,
        live: createLiveHost(),
        cache,
        engine: loaded.engine,
        coaching: loaded.coaching,
        storage: window.localStorage,
        fetchModelList: () => fetchUrl(modelListUrl()),
        updater: hostUpdater,
        onCheckUpdatesRequested: (callback) => {
          // Only the dev server refuses its event stream (a wrong token), and then every command
          // fails too, which the page shows.
          onCheckUpdatesRequested(callback).catch(() => undefined);
        },
        now: Date.now,
        whenDrawn: (callback) => whenDrawn(document, requestAnimationFrame, callback),
        onScanShown: (tally, startedAt, stored) => {
          const since = () => Math.round(performance.now() - startedAt);
          invoke<null>('log_scan', { ...tally, ms: since() }).catch(() => {});
          void stored.then(() => invoke<null>('log_scan_stored', { ms: since() }).catch(() => {}));
        },
      });
      render(<App model={model} engine={loaded} />, page);
      model.start();
    },
    (failure: unknown) => render(<EngineWaitApp view={chosenView} failure={failureText(failure)} onRetry={boot} />, page),
  );
}
boot();
