import type { LiveReport, LiveSession, SessionSummary, UsageReport } from '../records';
import { UsagePanel } from '../usage/UsagePanel';
import type { Settings } from '../settings/settings';
import { usePageEngine } from '../pageEngine';
import { LiveSessionBlock } from './LiveSessionBlock';
import { SubagentArea } from './SubagentArea';
import { useClock } from './useClock';
import './LiveCoach.css';

export interface LiveCoachProps {
  /** The live tracker's latest list, in its order. */
  sessions: readonly LiveSession[];
  /** Why live sessions cannot be followed, or null. */
  problem: string | null;
  settings: Settings;
  /** Writes fields of the shared settings. */
  onChangeSettings(change: Partial<Settings>): void;
  /** The frame's hook after a settings change: stores them and rescans the history. */
  onSave(): void;
  /** The usage windows, or null with the reason in `usageFailure`. */
  usage: UsageReport | null;
  usageFailure: string | null;
  /** The history's sessions, which the usage windows link to. */
  historySessions: readonly SessionSummary[];
  onOpenSession(path: string): void;
}

/** The usage window, then every live session's gauge, figures, cache countdown, nudges and findings, then its subagents. */
export function LiveCoach({
  sessions,
  problem,
  settings,
  onChangeSettings,
  onSave,
  usage,
  usageFailure,
  historySessions,
  onOpenSession,
}: LiveCoachProps) {
  const now = useClock();
  const { coaching } = usePageEngine();
  // The signals read only the last turn of a session, so the rest of a long one never crosses
  // into the engine on each tick.
  const report = (session: LiveSession): LiveReport =>
    coaching.liveReport({ ...session, turns: session.turns.slice(-1) }, now);
  const main = sessions.filter((s) => !s.isSubagent);
  const subagents = sessions.filter((s) => s.isSubagent);
  return (
    <div class="live-coach">
      <UsagePanel
        report={usage}
        failure={usageFailure}
        settings={settings}
        sessions={historySessions}
        now={now}
        onOpenSession={onOpenSession}
      />
      {problem !== null && <div class="panel muted">Live sessions cannot be followed: {problem}</div>}
      {main.length === 0 ? (
        <div class="panel">
          <h2>Waiting for a live session…</h2>
          <p class="muted">
            Start (or continue) any Claude Code session and this screen lights up automatically. Tallywise watches
            your transcripts — nothing to configure.
          </p>
        </div>
      ) : (
        main.map((session) => (
          <LiveSessionBlock key={session.path} session={session} report={report(session)} settings={settings} now={now} />
        ))
      )}
      {subagents.length > 0 && (
        <SubagentArea
          subagents={subagents}
          fill={(session) => report(session).contextFill}
          now={now}
          shown={settings.showSubagents}
          onShow={(showSubagents) => {
            onChangeSettings({ showSubagents });
            onSave();
          }}
        />
      )}
    </div>
  );
}
