import { Learn } from '../learn/Learn';
import { LiveCoach } from '../live/LiveCoach';
import { Overview } from '../overview/Overview';
import { Sessions } from '../sessions/Sessions';
import type { FrameModel } from './frameModel';
import { TABS } from './tabs';

/** The selected tab's view, given the frame's current values; a tab whose view is not built shows its name. */
export function TabView({ model }: { model: FrameModel }) {
  const view = model.view.value;
  const report = model.report.value;
  switch (view) {
    case 'overview':
      return (
        <Overview
          findings={report.findings}
          hygiene={report.hygiene}
          hygieneGrade={model.hygieneGrade.value}
          figures={report}
          settings={model.settings.value}
        />
      );
    case 'sessions':
      return (
        <Sessions
          sessions={report.sessions}
          grades={report.scores}
          findings={report.findings}
          settings={model.settings.value}
          backend={model.backend}
        />
      );
    case 'live':
      return (
        <LiveCoach
          sessions={model.live.value}
          settings={model.settings.value}
          onChangeSettings={model.changeSettings}
          onSave={() => void model.onSave()}
        />
      );
    case 'learn':
      return <Learn />;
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
