import { ChartAlternative } from '../components/ChartAlternative';
import { formatTokens } from '../format/tokens';
import type { DailyUsage } from '../records';
import { DAILY_BASELINE, DAILY_VIEW_BOX, DAILY_WIDTH, DATE_Y, TOKENS_TITLE_Y, dailyAxes, dailyBars } from './dailyBars';

/**
 * Tokens of each of the last 30 days as bars over a baseline drawn on top of them, on a tokens
 * scale with the dates below; then the same in words, and as a table on demand.
 */
export function DailyUsageChart({ usage }: { usage: DailyUsage }) {
  const { tokens, dates } = dailyAxes(usage);
  const total = usage.entries.reduce((sum, entry) => sum + entry.tokens, 0);
  const busiest = usage.entries.reduce((a, b) => (b.tokens > a.tokens ? b : a), usage.entries[0]);
  return (
    <>
      <svg class="daily-chart" viewBox={DAILY_VIEW_BOX} role="img" aria-label="Daily token usage, last 30 days">
        {tokens.map((tick) => (
          <g key={tick.label} class="axis-tick">
            {tick.at !== DAILY_BASELINE && (
              <line x1={0} y1={tick.at} x2={DAILY_WIDTH} y2={tick.at} stroke="var(--border)" opacity={0.5} />
            )}
            <text x={-6} y={tick.at + 3.5} text-anchor="end" fill="var(--muted)" font-size={10}>
              {tick.label}
            </text>
          </g>
        ))}
        <text x={-6} y={TOKENS_TITLE_Y} text-anchor="end" fill="var(--muted)" font-size={10}>
          tokens
        </text>
        {dailyBars(usage).map((bar, i) => (
          <rect key={i} x={bar.x} y={bar.y} width={bar.width} height={bar.height} fill="var(--accent)" opacity={bar.opacity}>
            <title>{bar.title}</title>
          </rect>
        ))}
        <line x1={0} y1={DAILY_BASELINE} x2={DAILY_WIDTH} y2={DAILY_BASELINE} stroke="var(--border)" />
        {dates.map((tick) => (
          <text key={tick.label} class="axis-date" x={tick.at} y={DATE_Y} text-anchor="middle" fill="var(--muted)" font-size={10}>
            {tick.label}
          </text>
        ))}
      </svg>
      <ChartAlternative
        summary={`${formatTokens(total)} tokens in the last 30 days; the busiest day, ${busiest.label}, used ${formatTokens(busiest.tokens)}.`}
        columns={['Day', 'Tokens']}
        rows={usage.entries.map((entry) => [entry.label, formatTokens(entry.tokens)])}
      />
    </>
  );
}
