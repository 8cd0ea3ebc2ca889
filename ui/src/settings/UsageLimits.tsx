import type { ReadonlySignal } from '@preact/signals';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { formatDayMonth } from '../format/when';
import type { UsageLimit, UsageLimits as Limits, UsageWindow } from '../records';
import { isUsageLimit } from './settingsStore';

export interface UsageLimitsProps {
  limits: Limits;
  /**
   * The largest window so far, as a reference. A signal, read by the sentence alone: the usage
   * moves with the clock, and drawing the fields again would drop what is typed in them.
   */
  largestWindow: ReadonlySignal<UsageWindow | null>;
  showCost: boolean;
  now: number;
  /** A committed change of one limit (null: none). */
  onChange(which: keyof Limits, limit: UsageLimit | null): void;
}

const FIELDS: ReadonlyArray<{ which: keyof Limits; label: string }> = [
  { which: 'window', label: '5-hour window limit' },
  { which: 'week', label: 'Weekly limit' },
];

/** The sentence beside the window's field: "Your largest 5-hour window so far: 4.2M tokens, $38.10, on 12 Nov". */
function WindowReference({ largest, showCost, now }: { largest: ReadonlySignal<UsageWindow | null>; showCost: boolean; now: number }) {
  const window = largest.value;
  if (window === null) return null;
  const cost = showCost ? `, ${formatUsd(window.costUsd)}` : '';
  return (
    <p class="muted limit-note">
      Your largest 5-hour window so far: {formatTokens(window.totalTokens)} tokens{cost}, on {formatDayMonth(window.startMs, now)}
    </p>
  );
}

/**
 * A limit per 5-hour window and per week, each in tokens or dollars, empty by default: plans
 * change and differ, so no figure is guessed. A field holding no amount above 0 is marked and
 * not saved.
 */
export function UsageLimits({ limits, largestWindow, showCost, now, onChange }: UsageLimitsProps) {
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
          note={which === 'window' ? <WindowReference largest={largestWindow} showCost={showCost} now={now} /> : null}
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
  note: ComponentChildren;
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
    const valid = isUsageLimit(next);
    setInvalid(!valid);
    if (valid) onChange(next);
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
      {note}
    </div>
  );
}
