import { Fragment } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { FindingCard } from '../components/FindingCard';
import { GradeBadge } from '../components/GradeBadge';
import type { Finding, SessionScore, SessionSummary } from '../records';
import { projectLabel } from '../format/project';
import { sessionDuration, sessionStart } from '../format/sessionTime';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { Settings } from '../settings/settings';
import { startTurnRead, type TurnReadOutcome } from './turnRead';
import { TurnChart } from './TurnChart';
import './SessionDetail.css';

// The bar parts in the colours the chart draws them in.
const LEGEND = [
  ['--accent', 'output'],
  ['--warn', 'cache writes'],
  ['--good', 'fresh input'],
] as const;

export interface SessionDetailProps {
  session: SessionSummary;
  /** Its grade, and the rules that lowered it. */
  score: SessionScore;
  /** The transcript is gone: its figures and findings remain, its turns cannot be read. */
  removed: boolean;
  /** The history's findings; those naming this session are shown. */
  findings: readonly Finding[];
  settings: Settings;
  backend: TranscriptBackend;
  onBack(): void;
}

/** One session: its figures, a chart of its turns read afresh from the transcript, and its findings. */
export function SessionDetail({ session, score, removed, findings, settings, backend, onBack }: SessionDetailProps) {
  const [read, setRead] = useState<TurnReadOutcome | null>(null);
  // The summary cache keeps no turns, so the host reads and parses the transcript again on each
  // opening; only the turns cross to the page.
  useEffect(() => (removed ? undefined : startTurnRead(() => backend.transcriptTurns(session.path), setRead)), [session.path, removed]);
  const own = findings.filter((finding) => finding.sessionPaths.includes(session.path));
  const heading = useRef<HTMLHeadingElement>(null);
  const back = useRef(onBack);
  back.current = onBack;
  // Opened from the keyboard, reading starts at the session's name; Escape goes back.
  useEffect(() => {
    heading.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') back.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [session.path]);
  return (
    <div class="session-detail">
      <button onClick={onBack}>← All sessions</button>
      <div class="panel detail-header">
        <h2 tabIndex={-1} ref={heading}>
          {projectLabel(session)} <span class="muted">/ {session.sessionId.slice(0, 8)}</span>
        </h2>
        <div class="detail-grade">
          <GradeBadge letter={score.grade} />
          {score.score !== null && <span>{score.score}/100</span>}
          {(score.lowered ?? []).length > 0 && (
            <span class="muted">
              lowered by {(score.lowered ?? []).map((rule) => `${rule.ruleName} (${rule.score})`).join(', ')}
            </span>
          )}
        </div>
        <div class="detail-figures muted">
          <span>{sessionStart(session)}</span>
          <span>{(session.callModels.length > 0 ? session.callModels : session.models).join(', ') || 'no model'}</span>
          <span>{session.turnCount} turns</span>
          <span>{sessionDuration(session)}</span>
          <span>{formatTokens(session.totalTokens)} tokens</span>
          {settings.showCost && <span>{formatUsd(session.estCostUsd)} est.</span>}
          <span>cache hit {Math.round(session.cacheHitRatio * 100)}%</span>
          <span>
            peak context {formatTokens(session.peakContextTokens)} / {formatTokens(session.contextWindow)}
          </span>
          {session.skipped > 0 && <span class="muted">{session.skipped} unrecognized lines</span>}
        </div>
      </div>
      <div class="panel detail-chart">
        {removed ? (
          <div class="muted">The turns of this session are no longer available: Claude Code removed its transcript.</div>
        ) : read === null ? (
          <div class="muted">Loading turn detail…</div>
        ) : 'error' in read ? (
          <div class="muted">Could not load turn detail: {read.error}</div>
        ) : (
          <>
            <TurnChart turns={read.turns} window={session.contextWindow} />
            <p class="muted turn-legend">
              {LEGEND.map(([role, part]) => (
                <Fragment key={part}>
                  <span style={{ color: `var(${role})` }}>■</span> {part}{' '}
                </Fragment>
              ))}
              — line = context size, ⭯ = compaction
            </p>
          </>
        )}
      </div>
      {own.map((finding, i) => (
        <FindingCard key={i} finding={finding} showCost={settings.showCost} models={settings.models} />
      ))}
    </div>
  );
}
