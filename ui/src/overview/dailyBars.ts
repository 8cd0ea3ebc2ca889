import type { DailyUsage } from '../records';
import { formatTokens } from '../format/tokens';

/** The chart's coordinate space: 30 bars of 16 units, 4 apart, over a baseline at y = 130. */
export const DAILY_VIEW_BOX = '0 0 600 140';
export const DAILY_WIDTH = 600;
export const DAILY_BASELINE = 130;
const TALLEST = 110;
const BAR_STEP = 20;
const BAR_WIDTH = 16;
const BAR_INSET = 2;
// A day without tokens keeps a faint bar, so the 30-day rhythm stays visible.
const OPACITY = 0.9;
const EMPTY_OPACITY = 0.15;

export interface DailyBar {
  x: number;
  y: number;
  width: number;
  height: number;
  opacity: number;
  /** The tooltip: "3/7: 45.2k tokens". */
  title: string;
}

/** One bar per day, oldest on the left, scaled so that the busiest day is 110 units tall. */
export function dailyBars(usage: DailyUsage): DailyBar[] {
  return usage.entries.map((entry, i) => {
    const height = (entry.tokens / usage.max) * TALLEST;
    return {
      x: BAR_STEP * i + BAR_INSET,
      y: DAILY_BASELINE - height,
      width: BAR_WIDTH,
      height,
      opacity: entry.tokens === 0 ? EMPTY_OPACITY : OPACITY,
      title: `${entry.label}: ${formatTokens(entry.tokens)} tokens`,
    };
  });
}
