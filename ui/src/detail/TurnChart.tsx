import { ChartAlternative } from '../components/ChartAlternative';
import { formatTokens } from '../format/tokens';
import type { Turn } from '../records';
import {
  CONTEXT_AXIS_X,
  LABEL_X,
  LABEL_Y,
  MARKER_Y,
  TOKENS_AXIS_X,
  TURN_NUMBER_Y,
  TURN_VIEW_BOX,
  TURN_WIDTH,
  WINDOW_Y,
  turnChartGeometry,
} from './turnChartGeometry';

export interface TurnChartProps {
  turns: readonly Turn[];
  /** The context window in tokens. */
  window: number;
}

const charted = (turn: Turn) => turn.usage.output + turn.usage.cacheWrite + turn.usage.input;

/**
 * Each turn's output, cache writes and fresh input as a stacked bar on a tokens scale, under the
 * context's growth on a scale of its own; then the same in words, and as a table on demand.
 */
export function TurnChart({ turns, window }: TurnChartProps) {
  const { bars, contextPoints, windowLabel, tokenTicks, contextTicks, turnTicks } = turnChartGeometry(turns, window);
  const largest = turns.reduce((best, turn, i) => (charted(turn) > charted(turns[best]) ? i : best), 0);
  const peak = turns.reduce((most, turn) => Math.max(most, turn.contextTokens), 0);
  const axisText = { fill: 'var(--muted)', 'font-size': 10 };
  return (
    <>
      <svg class="turn-chart" viewBox={TURN_VIEW_BOX} role="img" aria-label="Per-turn token usage and context size">
        {tokenTicks.map((tick) => (
          <text key={tick.label} class="axis-tokens" x={TOKENS_AXIS_X} y={tick.at + 3.5} text-anchor="end" {...axisText}>
            {tick.label}
          </text>
        ))}
        {contextTicks.map((tick) => (
          <g key={tick.label}>
            <line x1={TURN_WIDTH} y1={tick.at} x2={TURN_WIDTH + 3} y2={tick.at} stroke="var(--muted)" />
            <text class="axis-context" x={CONTEXT_AXIS_X} y={tick.at + 3.5} {...axisText}>
              {tick.label}
            </text>
          </g>
        ))}
        <text x={TOKENS_AXIS_X} y={TURN_NUMBER_Y + 12} text-anchor="end" {...axisText}>
          tokens
        </text>
        <text x={CONTEXT_AXIS_X} y={TURN_NUMBER_Y + 12} {...axisText}>
          context
        </text>
        {turnTicks.map((tick) => (
          <text key={tick.label} class="axis-turn" x={tick.at} y={TURN_NUMBER_Y} text-anchor="middle" {...axisText}>
            {tick.label}
          </text>
        ))}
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
      {turns.length > 0 && (
        <ChartAlternative
          summary={
            `${turns.length} ${turns.length === 1 ? 'turn' : 'turns'}; the largest, turn ${largest + 1}, took ` +
            `${formatTokens(charted(turns[largest]))} tokens; the context peaked at ${formatTokens(peak)} of ${formatTokens(window)}.`
          }
          columns={['Turn', 'Tokens', 'Context']}
          rows={turns.map((turn, i) => [String(i + 1), formatTokens(charted(turn)), formatTokens(turn.contextTokens)])}
        />
      )}
    </>
  );
}
