import { projectLabel } from '../format/project';
import { formatTokens } from '../format/tokens';
import type { LiveSession } from '../records';
import { idleText } from './idle';

export interface SubagentAreaProps {
  subagents: readonly LiveSession[];
  /** A subagent's context fill, 0 to 1. */
  fill(session: LiveSession): number;
  /** Whether the mini cards are shown (the showSubagents setting). */
  shown: boolean;
  onShow(shown: boolean): void;
  /** The view's clock. */
  now: number;
}

/** The subagents' heading and check box, and while shown one mini card per subagent. */
export function SubagentArea({ subagents, fill, shown, onShow, now }: SubagentAreaProps) {
  return (
    <>
      <div class="subagent-head">
        <h2 class="live-heading">Subagents</h2>
        <label class="subagent-toggle">
          <input type="checkbox" checked={shown} onChange={(e) => onShow(e.currentTarget.checked)} />
          Show subagents
        </label>
      </div>
      {shown && (
        <div class="subagent-grid">
          {subagents.map((session) => (
            <div class="panel mini-card" key={session.path} title={session.path}>
              <p class="mini-id">{session.summary.sessionId}</p>
              <p class="mini-project muted">{projectLabel(session.summary)}</p>
              <p class="mini-figures">
                {/* A subagent's context is known once a turn of it has run. */}
                {session.summary.peakContextTokens > 0 && (
                  <>
                    <strong class="mini-fill">{Math.round(fill(session) * 100) + 0}%</strong> ctx ·{' '}
                  </>
                )}
                {formatTokens(session.summary.totalTokens)} tokens
              </p>
              <p class="mini-model muted">
                {session.summary.callModels.at(-1) ?? session.summary.models.at(-1) ?? 'no model yet'}
                {idleText(session.lastActivityTs, now) !== null && ` · ${idleText(session.lastActivityTs, now)}`}
              </p>
            </div>
          ))}
        </div>
      )}
    </>
  );
}
