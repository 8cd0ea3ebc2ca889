import type { Turn } from '../records';
import { LABEL_X, LABEL_Y, MARKER_Y, TURN_VIEW_BOX, TURN_WIDTH, WINDOW_Y, turnChartGeometry } from './turnChartGeometry';

export interface TurnChartProps {
  turns: readonly Turn[];
  /** The context window in tokens. */
  window: number;
}

/** Each turn's output, cache writes and fresh input as a stacked bar, under the context's growth. */
export function TurnChart({ turns, window }: TurnChartProps) {
  const { bars, contextPoints, windowLabel } = turnChartGeometry(turns, window);
  return (
    <svg class="turn-chart" viewBox={TURN_VIEW_BOX} role="img" aria-label="Per-turn token usage and context size">
      {bars.map((bar, i) => (
        <g key={i}>
          <g class="turn-bar">
            <title>{bar.title}</title>
            <rect x={bar.x} y={bar.output.y} width={bar.width} height={bar.output.height} fill="var(--accent)" />
            <rect x={bar.x} y={bar.cacheWrite.y} width={bar.width} height={bar.cacheWrite.height} fill="var(--warn)" />
            <rect x={bar.x} y={bar.input.y} width={bar.width} height={bar.input.height} fill="var(--good)" opacity={0.7} />
          </g>
          {bar.compacted && (
            <text x={bar.x} y={MARKER_Y} fill="var(--good)" font-size={11}>
              ⭯
            </text>
          )}
        </g>
      ))}
      <polyline points={contextPoints} fill="none" stroke="var(--text)" stroke-width={1.5} opacity={0.8} />
      <line x1={0} y1={WINDOW_Y} x2={TURN_WIDTH} y2={WINDOW_Y} stroke="var(--bad)" stroke-dasharray="4 4" opacity={0.6} />
      <text x={LABEL_X} y={LABEL_Y} text-anchor="end" fill="var(--muted)" font-size={11}>
        {windowLabel}
      </text>
    </svg>
  );
}
