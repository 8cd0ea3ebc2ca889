import type { LimitReading, UsageLimit } from '../records';
import { limitAmount, limitPercent, limitTone } from './usageText';

/** Use against a limit as a bar, in --warn from 75% and --bad from 90%, with the figures beside it. */
export function LimitBar({ reading, unit, name }: { reading: LimitReading; unit: UsageLimit['unit']; name: string }) {
  const percent = limitPercent(reading);
  return (
    <div class="limit">
      <div
        class="limit-bar"
        role="meter"
        aria-label={`${name} used`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.min(percent, 100)}
        aria-valuetext={`${percent}%`}
      >
        <div class={`limit-fill limit-${limitTone(reading)}`} style={{ width: `${Math.min(100, reading.fraction * 100)}%` }} />
      </div>
      <span class="muted">
        {percent}% of your {name} ({limitAmount(reading.limit, unit)})
      </span>
    </div>
  );
}
