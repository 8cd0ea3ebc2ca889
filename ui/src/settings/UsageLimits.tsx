import { useState } from 'preact/hooks';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatDayMonth } from '../format/when';
import type { UsageLimit, UsageLimits as Limits, UsageWindow } from '../records';
import { isUsageLimit } from './settingsStore';

export interface UsageLimitsProps {
  limits: Limits;
  /** Every window so far, for the largest as a reference; none before the first scan. */
  windows: readonly UsageWindow[];
  showCost: boolean;
  now: number;
  /** A committed change of one limit (null: none). */
  onChange(which: keyof Limits, limit: UsageLimit | null): void;
}

const FIELDS: ReadonlyArray<{ which: keyof Limits; label: string }> = [
  { which: 'window', label: '5-hour window limit' },
  { which: 'week', label: 'Weekly limit' },
];

/** The largest window so far, by tokens, as the sentence beside the field gives it. */
export function largestWindowText(windows: readonly UsageWindow[], showCost: boolean, now: number): string | null {
  const largest = windows.reduce<UsageWindow | null>((top, w) => (top === null || w.totalTokens > top.totalTokens ? w : top), null);
  if (largest === null) return null;
  const cost = showCost ? `, ${formatUsd(largest.costUsd)}` : '';
  return `Your largest 5-hour window so far: ${formatTokens(largest.totalTokens)} tokens${cost}, on ${formatDayMonth(largest.startMs, now)}`;
}

/**
 * A limit per 5-hour window and per week, each in tokens or dollars, empty by default: plans
 * change and differ, so no figure is guessed. A field holding no amount above 0 is marked and
 * not saved.
 */
export function UsageLimits({ limits, windows, showCost, now, onChange }: UsageLimitsProps) {
  const reference = largestWindowText(windows, showCost, now);
  return (
    <div class="panel usage-limits">
      <h2>Usage limits</h2>
      <p class="muted">
        The Live Coach warns at 75%, 90% and 100% of a limit you set here. Leave a field empty for no limit.
      </p>
      {FIELDS.map(({ which, label }) => (
        <LimitField
          key={which}
          label={label}
          limit={limits[which]}
          onChange={(limit) => onChange(which, limit)}
          note={which === 'window' ? reference : null}
        />
      ))}
    </div>
  );
}

function LimitField({
  label,
  limit,
  onChange,
  note,
}: {
  label: string;
  limit: UsageLimit | null;
  onChange(limit: UsageLimit | null): void;
  note: string | null;
}) {
  const [text, setText] = useState(limit === null ? '' : String(limit.amount));
  const [unit, setUnit] = useState<UsageLimit['unit']>(limit?.unit ?? 'tokens');
  const [invalid, setInvalid] = useState(false);
  const id = label.toLowerCase().replace(/[^a-z0-9]+/g, '-');
  const commit = (amountText: string, chosen: UsageLimit['unit']) => {
    if (amountText.trim() === '') {
      setInvalid(false);
      onChange(null);
      return;
    }
    const next = { amount: Number(amountText), unit: chosen };
    setInvalid(!isUsageLimit(next));
    if (isUsageLimit(next)) onChange(next);
  };
  return (
    <div class="limit-field">
      <label for={id}>{label}</label>
      <input
        id={id}
        type="number"
        min="0"
        step={unit === 'usd' ? 0.01 : 1000}
        value={text}
        aria-invalid={invalid}
        aria-describedby={invalid ? `${id}-error` : undefined}
        onInput={(event) => setText(event.currentTarget.value)}
        onChange={(event) => commit(event.currentTarget.value, unit)}
      />
      <select
        aria-label={`${label} unit`}
        value={unit}
        onChange={(event) => {
          const chosen = event.currentTarget.value as UsageLimit['unit'];
          setUnit(chosen);
          commit(text, chosen);
        }}
      >
        <option value="tokens">tokens</option>
        <option value="usd">dollars</option>
      </select>
      {invalid && (
        <span id={`${id}-error`} class="field-error" role="alert">
          Enter an amount above 0, or leave the field empty for no limit.
        </span>
      )}
      {note !== null && <p class="muted limit-note">{note}</p>}
    </div>
  );
}
