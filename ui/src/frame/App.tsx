import { useState } from 'preact/hooks';
import { PageEngineContext, type PageEngine } from '../pageEngine';
import type { FrameModel } from './frameModel';
import { ContentArea } from './ContentArea';
import { ErrorPanel } from './ErrorPanel';
import { NavBar } from './NavBar';
import type { ViewKey } from './tabs';
import './Frame.css';

/** The page: the navigation bar over the content area. */
export function App({ model, engine }: { model: FrameModel; engine: PageEngine }) {
  return (
    <PageEngineContext.Provider value={engine}>
      <div class="frame">
        <NavBar view={model.view.value} onSelect={model.selectView} onRescan={() => void model.rescan()} />
        <ContentArea model={model} />
      </div>
    </PageEngineContext.Provider>
  );
}

/**
 * The page when engine.wasm could not load: without it there is no history to show, but the
 * navigation bar stays, and ↻ tries the load again.
 */
export function EngineFailedApp({ text, onRetry }: { text: string; onRetry(): void }) {
  const [view, setView] = useState<ViewKey>('overview');
  return (
    <div class="frame">
      <NavBar view={view} onSelect={setView} onRescan={onRetry} />
      <ErrorPanel text={text} />
    </div>
  );
}
