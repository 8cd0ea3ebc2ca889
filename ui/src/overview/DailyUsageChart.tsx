import type { DailyUsage } from '../records';
import { DAILY_BASELINE, DAILY_VIEW_BOX, DAILY_WIDTH, dailyBars } from './dailyBars';

/** Tokens of each of the last 30 days as bars over a baseline drawn on top of them. */
export function DailyUsageChart({ usage }: { usage: DailyUsage }) {
  return (
    <svg class="daily-chart" viewBox={DAILY_VIEW_BOX} role="img" aria-label="Daily token usage, last 30 days">
      {dailyBars(usage).map((bar, i) => (
        <rect key={i} x={bar.x} y={bar.y} width={bar.width} height={bar.height} fill="var(--accent)" opacity={bar.opacity}>
          <title>{bar.title}</title>
        </rect>
      ))}
      <line x1={0} y1={DAILY_BASELINE} x2={DAILY_WIDTH} y2={DAILY_BASELINE} stroke="var(--border)" />
    </svg>
  );
}
