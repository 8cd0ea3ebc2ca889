import { contentCase } from './contentCase';
import { EmptyHistoryPanel } from './EmptyHistoryPanel';
import { ErrorPanel } from './ErrorPanel';
import type { FrameModel } from './frameModel';
import { LoadingPanel } from './LoadingPanel';
import { SkippedNotice } from './SkippedNotice';
import { TabView } from './TabView';

/** The error, loading or empty-history panel, or else the selected tab's view. */
export function ContentArea({ model }: { model: FrameModel }) {
  const shown = contentCase({
    loadError: model.loadError.value,
    loading: model.loading.value,
    sessionCount: model.sessions.value.length,
    view: model.view.value,
  });
  switch (shown) {
    case 'error':
      return <ErrorPanel text={model.loadError.value ?? ''} />;
    case 'loading':
      return <LoadingPanel progress={model.progress.value} />;
    case 'empty':
      return (
        <>
          <SkippedNotice skipped={model.skipped.value} />
          <EmptyHistoryPanel projectsFolder={model.projectsFolder.value} />
        </>
      );
    case 'view':
      // Keyed by tab, so switching tabs discards the old view and its own state.
      return (
        <>
          <SkippedNotice skipped={model.skipped.value} />
          <TabView key={model.view.value} model={model} />
        </>
      );
  }
}
