import { useClock } from '../live/useClock';
import type { UsageReport } from '../records';
import { amounts, limitPercent, limitTone, resetsIn } from './usageText';
import './Usage.css';

/** The current window in one line, leading to the Live Coach's panel. */
export function UsageStrip({ report, showCost, onOpen }: { report: UsageReport | null; showCost: boolean; onOpen(): void }) {
  const now = useClock();
  const current = report?.usage.current ?? null;
  const reading = report?.windowLimit ?? null;
  return (
    <div class="panel usage-strip">
      <strong>Usage window:</strong>{' '}
      {current === null ? (
        <span class="muted">No usage in the current window</span>
      ) : (
        <span>
          {amounts(current.totalTokens, current.costUsd, showCost)}
          {reading !== null && <span class={`limit-text-${limitTone(reading)}`}> · {limitPercent(reading)}% of your limit</span>}
          <span class="muted"> · {resetsIn(current.endMs, now)}</span>
        </span>
      )}{' '}
      <button class="link-button" onClick={onOpen}>
        Details
      </button>
    </div>
  );
}
