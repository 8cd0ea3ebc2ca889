import type { DailyUsage } from '../records';
import { axisTicks } from '../components/axisTicks';
import { formatTokens } from '../format/tokens';

/**
 * The chart's coordinate space: 30 bars of 16 units, 4 apart, over a baseline at y = 130, with
 * the tokens scale to the left of x = 0 and the dates below the baseline (today's reaching past
 * x = 600).
 */
export const DAILY_VIEW_BOX = '-52 0 668 156';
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

/** A value on an axis: where it stands along the axis, and its label. */
export interface AxisTick {
  at: number;
  label: string;
}

// Dates under every 7th bar, counted back from today's.
const DATE_EVERY = 7;
export const DATE_Y = 146;
export const TOKENS_TITLE_Y = 9;

/**
 * The tokens scale (round values up to the busiest day, at their heights) and the dates under
 * every 7th bar, ending with today's.
 */
export function dailyAxes(usage: DailyUsage): { tokens: AxisTick[]; dates: AxisTick[] } {
  const tokens = axisTicks(usage.max).map((value) => ({
    at: DAILY_BASELINE - (value / usage.max) * TALLEST,
    label: formatTokens(value),
  }));
  const last = usage.entries.length - 1;
  const dates = usage.entries.flatMap((entry, i) =>
    (last - i) % DATE_EVERY === 0 ? [{ at: BAR_STEP * i + BAR_INSET + BAR_WIDTH / 2, label: entry.label }] : [],
  );
  return { tokens, dates };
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
