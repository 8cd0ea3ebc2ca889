import { useMemo } from 'preact/hooks';
import type { DailyUsage, Finding, SessionSummary, UsageReport, WeekTotals } from '../records';
import { UsageStrip } from '../usage/UsageStrip';
import { FindingCard, FindingGroupCard, type SessionLinks } from '../components/FindingCard';
import { GradeBadge } from '../components/GradeBadge';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatDayMonth } from '../format/when';
import type { Settings } from '../settings/settings';
import { DailyUsageChart } from './DailyUsageChart';
import { topFixes } from './topFixes';
import './Overview.css';

/** The history's figures the Overview lays out, computed by the coaching code. */
export interface OverviewFigures {
  weekTotals: WeekTotals;
  /** "▲ 12% vs last week" or "first week of data". */
  weekChange: string;
  daily: DailyUsage;
}

export interface OverviewProps {
  findings: readonly Finding[];
  hygiene: number | null;
  /** The letter of `hygiene`, "—" without one. */
  hygieneGrade: string;
  figures: OverviewFigures;
  /** When the newest session ended, for the sentence that stands in for an empty chart; null without a time. */
  lastSessionTs: number | null;
  now: number;
  settings: Settings;
  /** The history's sessions, which the findings link to. */
  sessions: readonly SessionSummary[];
  onOpenSession(path: string): void;
  /** The usage windows, which the strip on top sums up; null when they cannot be made. */
  usage: UsageReport | null;
  /** Shows the usage window's panel. */
  onOpenUsage(): void;
}

// The Overview names only the most wasteful few; the rest wait in the sessions' details.
const TOP_FIXES = 3;

/** The hygiene grade, this week against last, the last 30 days and the top fixes. */
export function Overview({
  findings,
  hygiene,
  hygieneGrade,
  figures,
  lastSessionTs,
  now,
  settings,
  sessions,
  onOpenSession,
  usage,
  onOpenUsage,
}: OverviewProps) {
  const { weekTotals } = figures;
  const top = topFixes(findings, TOP_FIXES);
  const byPath = useMemo(() => new Map(sessions.map((session) => [session.path, session])), [sessions]);
  const links: SessionLinks = { sessions: byPath, now, open: onOpenSession };
  return (
    <div class="overview">
      <UsageStrip report={usage} showCost={settings.showCost} onOpen={onOpenUsage} />
      <div class="overview-grid">
        <div class="panel hygiene-panel">
          <h2>Hygiene Score</h2>
          <GradeBadge letter={hygieneGrade} size="xl" />
          {hygiene !== null && <div class="muted">{hygiene}/100, weighted toward recent sessions</div>}
        </div>
        <div class="panel">
          <h2>This week</h2>
          <div class="big-figure">
            {formatTokens(weekTotals.thisWeekTokens)} <span class="muted">tokens</span>
          </div>
          {settings.showCost && (
            <div class="big-figure">
              {formatUsd(weekTotals.thisWeekCostUsd)} <span class="muted">est.</span>
            </div>
          )}
          <div class="muted">{figures.weekChange}</div>
        </div>
        <div class="panel month-panel">
          <h2>Last 30 days</h2>
          {figures.daily.entries.some((entry) => entry.tokens > 0) ? (
            <DailyUsageChart usage={figures.daily} />
          ) : (
            <p class="muted">
              No usage in the last 30 days.
              {lastSessionTs !== null && ` Your last session was on ${formatDayMonth(lastSessionTs, now)}.`}
            </p>
          )}
        </div>
      </div>
      <h2 class="top-fixes">Your top fixes</h2>
      {top.length === 0 ? (
        <div class="panel">Nothing to fix — your token hygiene looks clean. 🎉</div>
      ) : (
        top.map((group) =>
          group.length === 1 ? (
            <FindingCard key={group[0].ruleId} finding={group[0]} showCost={settings.showCost} models={settings.models} links={links} />
          ) : (
            <FindingGroupCard key={group[0].ruleId} findings={group} showCost={settings.showCost} models={settings.models} links={links} />
          ),
        )
      )}
    </div>
  );
}
