import { useMemo, useState } from 'preact/hooks';
import { SessionLink } from '../components/SessionLink';
import { formatDuration } from '../format/duration';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatClock, formatWhen } from '../format/when';
import type { UsageWindow } from '../records';
import type { SessionFinder } from './usageSessions';

// A long history has thousands of windows: the newest are drawn, the rest on request.
const FIRST_SHOWN = 50;

export interface PastWindowsProps {
  /** Oldest first, as the report lists them. */
  windows: readonly UsageWindow[];
  showCost: boolean;
  now: number;
  findSession: SessionFinder;
  onOpenSession(path: string): void;
}

/** "today 09:00", or the day with its time: "Mar 4, 14:00". */
export function windowStart(startMs: number, now: number): string {
  const when = formatWhen(startMs, now);
  return when.startsWith('today') ? when : `${when}, ${formatClock(startMs)}`;
}

/** Every window so far, newest first: when it started, how long it was used, its tokens, cost and top session. */
export function PastWindows({ windows, showCost, now, findSession, onOpenSession }: PastWindowsProps) {
  const [all, setAll] = useState(false);
  const newest = useMemo(() => [...windows].reverse(), [windows]);
  const shown = all ? newest : newest.slice(0, FIRST_SHOWN);
  return (
    <div class="past-windows">
      <table class="past-windows-table" aria-label="Past usage windows, newest first">
        <thead>
          <tr>
            <th scope="col">Start</th>
            <th scope="col">Used for</th>
            <th scope="col">Tokens</th>
            {showCost && <th scope="col">Cost</th>}
            <th scope="col">Top session</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((window) => {
            const top = window.topSessions[0];
            const session = top === undefined ? undefined : findSession(top);
            return (
              <tr key={window.startMs}>
                <td>{windowStart(window.startMs, now)}</td>
                <td>{formatDuration(window.lastCallMs - window.firstCallMs)}</td>
                <td>{formatTokens(window.totalTokens)}</td>
                {showCost && <td>{formatUsd(window.costUsd)}</td>}
                <td>
                  {session !== undefined ? (
                    <SessionLink session={session} now={now} open={onOpenSession} />
                  ) : (
                    <span class="muted">{top?.project ?? '—'}</span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {shown.length < newest.length && (
        <button class="link-button" onClick={() => setAll(true)}>
          Show all {newest.length} windows
        </button>
      )}
    </div>
  );
}
