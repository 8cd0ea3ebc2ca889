import { useMemo, useState } from 'preact/hooks';
import { SessionLink } from '../components/SessionLink';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatClock } from '../format/when';
import type { SessionSummary, UsageReport, WeekUsage } from '../records';
import type { Settings } from '../settings/settings';
import { LimitBar } from './LimitBar';
import { PastWindows, windowStart } from './PastWindows';
import { sessionFinder } from './usageSessions';
import { amounts, resetsIn } from './usageText';
import './Usage.css';

export interface UsagePanelProps {
  report: UsageReport | null;
  /** Why there is no report. */
  failure: string | null;
  settings: Settings;
  /** The history's sessions, which the windows' top sessions link to. */
  sessions: readonly SessionSummary[];
  now: number;
  onOpenSession(path: string): void;
}

const FAMILIES = ['opus', 'sonnet', 'haiku', 'other'];

function WeekFigures({ week, showCost }: { week: WeekUsage; showCost: boolean }) {
  const families = FAMILIES.filter((family) => week.byFamily[family] !== undefined);
  return (
    <p class="usage-week">
      <strong>Last 7 days:</strong> {amounts(week.totalTokens, week.costUsd, showCost)}
      {families.length > 0 && (
        <span class="muted">
          {' — '}
          {families.map((family) => `${family} ${amounts(week.byFamily[family].totalTokens, week.byFamily[family].costUsd, showCost)}`).join(', ')}
        </span>
      )}
    </p>
  );
}

/**
 * The 5-hour window now running: what it used, against the limit when one is set, how fast it
 * burns, where that leads by its reset, and the sessions that used most of it; then the week,
 * and every past window on request.
 */
export function UsagePanel({ report, failure, settings, sessions, now, onOpenSession }: UsagePanelProps) {
  const [showPast, setShowPast] = useState(false);
  const { showCost, usageLimits } = settings;
  // The panel is drawn again every second, for its countdown; the history's sessions seldom change.
  const findSession = useMemo(() => sessionFinder(sessions), [sessions]);
  if (report === null) {
    return (
      <section class="panel usage-panel" aria-labelledby="usage-title">
        <h2 id="usage-title">Usage window</h2>
        <p class="muted">{failure === null ? 'Reading your usage windows…' : `The usage windows cannot be shown: ${failure}`}</p>
      </section>
    );
  }
  const { current, windows, week } = report.usage;
  const last = windows.at(-1);
  return (
    <section class="panel usage-panel" aria-labelledby="usage-title">
      <div class="usage-head">
        <h2 id="usage-title">Usage window</h2>
        {windows.length > 0 && (
          <button class="link-button" aria-expanded={showPast} onClick={() => setShowPast(!showPast)}>
            {showPast ? 'Hide past windows' : 'Past windows'}
          </button>
        )}
      </div>
      {current === null ? (
        <p>
          No usage in the current window
          {last !== undefined && <span class="muted"> — the last one ended {windowStart(last.endMs, now)}.</span>}
        </p>
      ) : (
        <>
          <div class="usage-figures">
            <span class="big-figure">{amounts(current.totalTokens, current.costUsd, showCost)}</span>
            <span class="muted">{resetsIn(current.endMs, now)}</span>
          </div>
          {report.windowLimit !== null && usageLimits.window !== null && (
            <LimitBar reading={report.windowLimit} unit={usageLimits.window.unit} name="5-hour limit" />
          )}
          <p>
            Burn rate: {formatTokens(current.burnTokensPerMinute)} tokens/min
            {showCost && ` · ${formatUsd(current.burnCostPerHour)}/h`}
            <span class="muted"> over the last 30 minutes</span>
          </p>
          <p>Projected at reset: {amounts(current.projectedTokens, current.projectedCostUsd, showCost)}</p>
          {report.windowLimit?.reachMs != null && (
            <p class="usage-reach">Projected to reach your limit at {formatClock(report.windowLimit.reachMs)}</p>
          )}
          {last !== undefined && last.topSessions.length > 0 && (
            <p class="usage-top">
              Used most by:{' '}
              {last.topSessions.map((top) => {
                const session = findSession(top);
                return (
                  <span key={`${top.project}\n${top.sessionId}`} class="usage-top-session">
                    {session !== undefined ? <SessionLink session={session} now={now} open={onOpenSession} /> : top.project}
                    <span class="muted"> {formatTokens(top.tokens)}</span>
                  </span>
                );
              })}
            </p>
          )}
        </>
      )}
      <WeekFigures week={week} showCost={showCost} />
      {report.weekLimit !== null && usageLimits.week !== null && (
        <LimitBar reading={report.weekLimit} unit={usageLimits.week.unit} name="weekly limit" />
      )}
      {showPast && <PastWindows windows={windows} showCost={showCost} now={now} findSession={findSession} onOpenSession={onOpenSession} />}
    </section>
  );
}
