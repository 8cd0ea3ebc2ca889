import { useMemo } from 'preact/hooks';
import { Learn } from '../learn/Learn';
import { LiveCoach } from '../live/LiveCoach';
import { Overview } from '../overview/Overview';
import { Sessions } from '../sessions/Sessions';
import { SettingsView } from '../settings/SettingsView';
import type { SessionSummary } from '../records';
import type { FrameModel } from './frameModel';

/** When the newest dated session ended; null when none has a time. */
function lastSessionTs(sessions: readonly SessionSummary[]): number | null {
  const last = sessions.reduce((newest, session) => Math.max(newest, session.endTs), 0);
  return last > 0 ? last : null;
}

/** The Overview with the clock's figures as of when it was built, or its report last changed. */
function OverviewTab({ model }: { model: FrameModel }) {
  const report = model.report.value;
  const figures = useMemo(() => model.figuresNow(), [model, report]);
  return (
    <Overview
      findings={report.findings}
      hygiene={figures.hygiene}
      hygieneGrade={figures.hygieneGrade}
      figures={figures}
      lastSessionTs={lastSessionTs(report.sessions)}
      now={Date.now()}
      settings={model.settings.value}
      sessions={report.sessions}
      onOpenSession={model.openSession}
      usage={model.usage.report.value}
      onOpenUsage={() => model.selectView('live')}
    />
  );
}

/** The selected tab's view, given the frame's current values. */
export function TabView({ model }: { model: FrameModel }) {
  const view = model.view.value;
  const report = model.report.value;
  switch (view) {
    case 'overview':
      return <OverviewTab model={model} />;
    case 'sessions':
      return (
        <Sessions
          sessions={report.sessions}
          grades={report.scores}
          findings={report.findings}
          removedPaths={model.removedPaths.value}
          settings={model.settings.value}
          backend={model.backend}
          openPath={model.takeOpenedSession()}
        />
      );
    case 'live':
      return (
        <LiveCoach
          sessions={model.live.sessions.value}
          problem={model.live.problem.value}
          settings={model.settings.value}
          onChangeSettings={model.changeSettings}
          onSave={() => void model.onSave()}
          usage={model.usage.report.value}
          usageFailure={model.usage.failure.value}
          historySessions={report.sessions}
          onOpenSession={model.openSession}
        />
      );
    case 'learn':
      return <Learn />;
    case 'settings':
      return (
        <SettingsView
          settings={model.settings.value}
          notice={model.settingsNotice.value}
          referenceModels={model.referenceModels.value}
          onChangeSettings={model.changeSettings}
          onSave={() => void model.onSave()}
          onEditRate={(index, field, value) => void model.onEditRate(index, field, value)}
          onResetModels={() => void model.onResetModels()}
          onCheckUpdates={model.onCheckUpdates}
          projectsFolder={model.projectsFolder.value}
          largestWindow={model.usage.largestWindow}
        />
      );
  }
}
