import { formatDuration } from '../format/duration';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatClock } from '../format/when';
import { useClock } from '../live/useClock';
import type { UsageReport } from '../records';
import './Usage.css';

/** The current window in one line, leading to the Live Coach's panel. */
export function UsageStrip({ report, showCost, onOpen }: { report: UsageReport | null; showCost: boolean; onOpen(): void }) {
  const now = useClock();
  const current = report?.usage.current ?? null;
  const reading = report?.windowLimit ?? null;
  const tone = reading === null ? '' : reading.level >= 90 ? ' limit-text-bad' : reading.level >= 75 ? ' limit-text-warn' : '';
  return (
    <div class="panel usage-strip">
      <strong>Usage window:</strong>{' '}
      {current === null ? (
        <span class="muted">No usage in the current window</span>
      ) : (
        <span>
          {formatTokens(current.totalTokens)} tokens{showCost && ` · ${formatUsd(current.costUsd)}`}
          {reading !== null && <span class={tone}> · {Math.round(reading.fraction * 100)}% of your limit</span>}
          <span class="muted">
            {' '}
            · resets in {formatDuration(Math.max(0, current.endMs - now))} ({formatClock(current.endMs)})
          </span>
        </span>
      )}{' '}
      <button class="link-button" onClick={onOpen}>
        Details
      </button>
    </div>
  );
}
