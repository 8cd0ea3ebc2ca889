import type { Turn } from '../records';
import { axisTicks } from '../components/axisTicks';
import { formatTokens } from '../format/tokens';

/**
 * The turn chart's coordinate space, 700 by 200 units (y grows downward). Bars stand on y = 180
 * and the largest turn reaches 140 units up; the context line has its own scale, on which the
 * window sits at y = 10. The tokens scale stands left of x = 0, the context's right of x = 700,
 * and the turn numbers below the baseline.
 */
export const TURN_VIEW_BOX = '-52 0 818 212';
export const TURN_WIDTH = 700;
const BASELINE = 180;
const TALLEST = 140;
const CONTEXT_SCALE = 170;
export const WINDOW_Y = BASELINE - CONTEXT_SCALE;
const GAP = 2;
// Narrow enough for 175 turns to fill the width exactly, wide enough to stay visible beyond.
const MIN_BAR = 2;
const MAX_BAR = 24;
export const MARKER_Y = 12;
export const LABEL_X = 696;
export const LABEL_Y = 24;
export const TURN_NUMBER_Y = 196;
export const TOKENS_AXIS_X = -6;
export const CONTEXT_AXIS_X = 706;
// The context scale in quarters of the window.
const CONTEXT_SHARES = [0, 0.25, 0.5, 0.75, 1];

/** A value on an axis: where it stands along the axis, and its label. */
export interface AxisTick {
  at: number;
  label: string;
}

/** One stacked part of a bar. */
export interface BarPart {
  y: number;
  height: number;
}

export interface TurnBar {
  x: number;
  width: number;
  /** Drawn from the baseline up: output, then cache writes, then fresh input on top. */
  output: BarPart;
  cacheWrite: BarPart;
  input: BarPart;
  /** "Turn 3: 12.3k tokens, context 45.6k". */
  title: string;
  /** The turn began after a compaction. */
  compacted: boolean;
}

export interface TurnChartGeometry {
  bars: TurnBar[];
  /** The context line's points, "x,y x,y …", one per turn. */
  contextPoints: string;
  /** "context window (200.0k)". */
  windowLabel: string;
  /** The bars' scale: round token counts up to the largest turn, at their heights. */
  tokenTicks: AxisTick[];
  /** The context line's scale: the window's quarters, in tokens. */
  contextTicks: AxisTick[];
  /** Round turn numbers (and the first) under their bars' centres. */
  turnTicks: AxisTick[];
}

/** The width every bar gets for a session of n turns. */
export function barWidth(n: number): number {
  return Math.max(MIN_BAR, Math.min(MAX_BAR, TURN_WIDTH / Math.max(1, n) - GAP));
}

/**
 * Bars on one scale set by the session's largest turn (cache reads are not charted), and the
 * context per turn on the window's scale, a context above the window drawn on the window line.
 */
/** The share of the window a context fills, at most 1; 0 for a window of 0 (a row so edited). */
function windowShare(contextTokens: number, window: number): number {
  return window > 0 ? Math.min(contextTokens, window) / window : 0;
}

export function turnChartGeometry(turns: readonly Turn[], window: number): TurnChartGeometry {
  const width = barWidth(turns.length);
  const charted = turns.map((turn) => turn.usage.output + turn.usage.cacheWrite + turn.usage.input);
  const max = charted.reduce((a, b) => Math.max(a, b), 1);
  const bars = turns.map((turn, i): TurnBar => {
    const total = charted[i];
    const height = (total / max) * TALLEST;
    const outputHeight = total === 0 ? 0 : (turn.usage.output / total) * height;
    const cacheWriteHeight = total === 0 ? 0 : (turn.usage.cacheWrite / total) * height;
    const outputTop = BASELINE - outputHeight;
    const cacheWriteTop = outputTop - cacheWriteHeight;
    return {
      x: i * (width + GAP),
      width,
      output: { y: outputTop, height: outputHeight },
      cacheWrite: { y: cacheWriteTop, height: cacheWriteHeight },
      // The rest of the bar; rounding must not make it negative, which SVG rejects.
      input: { y: BASELINE - height, height: Math.max(0, height - outputHeight - cacheWriteHeight) },
      title: `Turn ${i + 1}: ${formatTokens(total)} tokens, context ${formatTokens(turn.contextTokens)}`,
      compacted: turn.compactedBefore,
    };
  });
  const contextPoints = turns
    .map((turn, i) => `${i * (width + GAP) + width / 2},${BASELINE - windowShare(turn.contextTokens, window) * CONTEXT_SCALE}`)
    .join(' ');
  const tokenTicks = axisTicks(max).map((value) => ({ at: BASELINE - (value / max) * TALLEST, label: formatTokens(value) }));
  const contextTicks = CONTEXT_SHARES.map((share) => ({ at: BASELINE - share * CONTEXT_SCALE, label: formatTokens(share * window) }));
  // About six numbers, at round steps: 1, 5, 10 … or 1, 2, 4 …
  const step = turns.length === 0 ? 1 : Math.max(1, axisTicks(turns.length, 6)[1] ?? 1);
  const turnTicks = turns.flatMap((_, i) =>
    i === 0 || (i + 1) % step === 0 ? [{ at: i * (width + GAP) + width / 2, label: String(i + 1) }] : [],
  );
  return { bars, contextPoints, windowLabel: `context window (${formatTokens(window)})`, tokenTicks, contextTicks, turnTicks };
}
