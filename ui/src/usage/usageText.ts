// The usage figures as the panel, the strip and the warnings word them.
import { formatDuration } from '../format/duration';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatClock } from '../format/when';
import type { LimitReading, UsageLimit } from '../records';

/** An amount in a limit's unit: "1.2M tokens" or "$38.10". */
export function limitAmount(amount: number, unit: UsageLimit['unit']): string {
  return unit === 'usd' ? formatUsd(amount) : `${formatTokens(amount)} tokens`;
}

/** "1.2M tokens · $8.40", without the dollars when costs are hidden. */
export function amounts(tokens: number, costUsd: number, showCost: boolean): string {
  return `${formatTokens(tokens)} tokens${showCost ? ` · ${formatUsd(costUsd)}` : ''}`;
}

/** "resets in 2h 14m (15:40)", the local time of the window's end. */
export function resetsIn(endMs: number, now: number): string {
  return `resets in ${formatDuration(Math.max(0, endMs - now))} (${formatClock(endMs)})`;
}

/** The share of a limit used, as a whole percentage. */
export function limitPercent(reading: LimitReading): number {
  return Math.round(reading.fraction * 100);
}

/** The colour a reading is shown in: --warn from 75%, --bad from 90%. */
export function limitTone(reading: LimitReading): 'good' | 'warn' | 'bad' {
  return reading.level >= 90 ? 'bad' : reading.level >= 75 ? 'warn' : 'good';
}
