import { Overview } from '../overview/Overview';
import { Sessions } from '../sessions/Sessions';
import type { FrameModel } from './frameModel';
import type { HistoryFigures } from './historyFigures';
import { TABS } from './tabs';

/** The selected tab's view, given the frame's current values; a tab whose view is not built shows its name. */
export function TabView({ model, figures }: { model: FrameModel; figures: HistoryFigures }) {
  const view = model.view.value;
  const sessions = model.sessions.value;
  switch (view) {
    case 'overview':
      return (
        <Overview
          findings={model.findings.value}
          hygiene={model.hygiene.value}
          hygieneGrade={figures.hygieneGrade}
          figures={figures.overview}
          settings={model.settings}
        />
      );
    case 'sessions':
      return (
        <Sessions
          sessions={sessions}
          grades={figures.grades}
          findings={model.findings.value}
          settings={model.settings}
          backend={model.backend}
        />
      );
    default: {
      const label = TABS.find((tab) => tab.key === view)?.label ?? view;
      return (
        <div class="panel view-placeholder" data-view={view}>
          <h2>{label}</h2>
        </div>
      );
    }
  }
}
