import type { Signal } from '@preact/signals';
import { useEffect, useRef } from 'preact/hooks';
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
  const view = model.view.value;
  const content = useRef<HTMLElement>(null);
  const shownView = useRef(view);
  // A tab chosen from the keyboard leaves the keyboard at the start of its view, not on the tab.
  useEffect(() => {
    if (shownView.current === view) return;
    shownView.current = view;
    content.current?.focus({ preventScroll: true });
  }, [view]);
  return (
    <PageEngineContext.Provider value={engine}>
      <div class="frame">
        <NavBar view={view} onSelect={model.selectView} onRescan={() => void model.rescan()} />
        <main class="content" tabIndex={-1} ref={content}>
          <UpdatePanels update={model.update} />
          <ContentArea model={model} />
        </main>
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
      <main class="content" tabIndex={-1}>
        {failure === null ? <LoadingPanel progress={null} /> : <ErrorPanel text={failure} />}
      </main>
    </div>
  );
}
