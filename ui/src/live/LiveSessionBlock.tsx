import { FindingCard } from '../components/FindingCard';
import { formatDuration } from '../format/duration';
import { projectLabel } from '../format/project';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import type { LiveReport, LiveSession } from '../records';
import type { Settings } from '../settings/settings';
import { ContextGauge } from './ContextGauge';
import { ENDED_AFTER_MS, idleText } from './idle';

export interface LiveSessionBlockProps {
  session: LiveSession;
  /** The session's signals at the view's clock. */
  report: LiveReport;
  settings: Settings;
  /** The view's clock. */
  now: number;
}

/** One main session: the gauge and the session panel, then its nudges and findings. */
export function LiveSessionBlock({ session, report, settings, now }: LiveSessionBlockProps) {
  const { summary } = session;
  const last = session.turns.at(-1);
  return (
    <section class="live-session">
      <div class="live-grid">
        <div class="panel gauge-panel">
          <ContextGauge
            pct={report.contextFill}
            label="context window"
            sublabel={`${formatTokens(last?.contextTokens ?? 0)} / ${formatTokens(summary.contextWindow)}`}
          />
        </div>
        <div class="panel">
          <h2>Session</h2>
          <p>
            <strong>{projectLabel(summary)}</strong> <span class="muted">({summary.entrypoint ?? 'unknown source'})</span>
          </p>
          <p>
            {summary.turnCount} turns · {formatDuration(summary.durationMs)} · {formatTokens(summary.totalTokens)} tokens
            {settings.showCost && ` · ${formatUsd(summary.estCostUsd)} est.`}
          </p>
          <p>
            Cache: <CacheState report={report} idleMs={now - session.lastActivityTs} />
            {idleText(session.lastActivityTs, now) !== null && <span class="muted"> · {idleText(session.lastActivityTs, now)}</span>}
          </p>
          <p class="muted">Cache hit ratio this session: {report.cacheHitPct}%</p>
        </div>
      </div>
      {/* Always in the page, so that a screen reader announces the nudges as they come. */}
      <div aria-live="polite">
        {report.nudges.length > 0 && (
          <>
            <h2 class="live-heading">Right now</h2>
            {report.nudges.map((nudge) => (
              <div class="panel nudge" key={nudge}>
                ⚡ {nudge}
              </div>
            ))}
          </>
        )}
      </div>
      {report.findings.length > 0 && (
        <>
          <h2 class="live-heading">This session so far</h2>
          {report.findings.map((finding) => (
            <FindingCard key={finding.ruleId} finding={finding} showCost={settings.showCost} models={settings.models} />
          ))}
        </>
      )}
    </section>
  );
}

function CacheState({ report, idleMs }: { report: LiveReport; idleMs: number }) {
  const left = formatDuration(report.cacheTimeLeftMs);
  switch (report.temperature) {
    case 'warm':
      return (
        <>
          <span class="cache-warm">warm</span> ({left} left)
        </>
      );
    case 'cooling':
      return (
        <>
          <span class="cache-cooling">cooling</span> ({left} left!)
        </>
      );
    case 'cold':
      return idleMs >= ENDED_AFTER_MS ? <span class="muted">ended</span> : <span class="cache-cold">cold</span>;
  }
}
