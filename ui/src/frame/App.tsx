import type { Signal } from '@preact/signals';
import { PageEngineContext, type PageEngine } from '../pageEngine';
import { UpdatePanels } from '../update/UpdatePanels';
import type { FrameModel } from './frameModel';
import { ContentArea } from './ContentArea';
import { ErrorPanel } from './ErrorPanel';
import { LoadingPanel } from './LoadingPanel';
import { NavBar } from './NavBar';
import type { ViewKey } from './tabs';
import './Frame.css';

/** The page: the navigation bar, the update panels and the content area, top to bottom. */
export function App({ model, engine }: { model: FrameModel; engine: PageEngine }) {
  return (
    <PageEngineContext.Provider value={engine}>
      <div class="frame">
        <NavBar view={model.view.value} onSelect={model.selectView} onRescan={() => void model.rescan()} />
        <UpdatePanels update={model.update} />
        <ContentArea model={model} />
      </div>
    </PageEngineContext.Provider>
  );
}

/**
 * The page without engine.wasm: while it loads, the frame's first drawing (the loading panel),
 * and after it failed to load, its error, where ↻ tries again. Without the engine there is no
 * history to show, but the tabs work, and the one chosen is the frame's once the engine is in.
 */
export function EngineWaitApp({
  view,
  failure,
  onRetry,
}: {
  view: Signal<ViewKey>;
  failure: string | null;
  onRetry(): void;
}) {
  return (
    <div class="frame">
      <NavBar view={view.value} onSelect={(key) => (view.value = key)} onRescan={onRetry} />
      {failure === null ? <LoadingPanel progress={null} /> : <ErrorPanel text={failure} />}
    </div>
  );
}
