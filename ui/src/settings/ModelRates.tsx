import { useState } from 'preact/hooks';
import type { ModelPrice } from '../records';
import type { RateField } from './settings';

/** The editable columns, left to right, with the spinner step of each. */
const COLUMNS: ReadonlyArray<{ header: string; field: RateField; step: number }> = [
  { header: 'Input', field: 'inputPerMTok', step: 0.01 },
  { header: 'Output', field: 'outputPerMTok', step: 0.01 },
  { header: 'Cache write 5m', field: 'cacheWrite5mPerMTok', step: 0.01 },
  { header: 'Cache write 1h', field: 'cacheWrite1hPerMTok', step: 0.01 },
  { header: 'Cache read', field: 'cacheReadPerMTok', step: 0.01 },
  { header: 'Window', field: 'contextWindow', step: 1000 },
];

export interface ModelRatesProps {
  /** The settings' model rows; never changed here. */
  models: readonly ModelPrice[];
  /** The rows an edit departs from (the published list or the built-in catalog). */
  reference: readonly ModelPrice[];
  /** A committed figure: `value` is null for an emptied field. */
  onEditRate(index: number, field: RateField, value: number | null): void;
  onResetModels(): void;
}

/** The published figure a row's field departs from, or undefined for a row of the user's own. */
function referenceFigure(reference: readonly ModelPrice[], row: ModelPrice, field: RateField) {
  return reference.find((r) => r.match === row.match && r.name === row.name)?.[field];
}

/**
 * Every model's prices and window as number fields. What is typed stays in the field until it
 * is committed (the field left, a spinner click), which saves it and re-prices the history in
 * place. A figure that differs from the published one is marked as changed.
 */
export function ModelRates({ models, reference, onEditRate, onResetModels }: ModelRatesProps) {
  // Six fields a model: a long list is narrowed before the keyboard walks through it.
  const [filter, setFilter] = useState('');
  const needle = filter.trim().toLowerCase();
  const shown = models.flatMap((row, index) =>
    needle === '' || row.name.toLowerCase().includes(needle) || row.match.toLowerCase().includes(needle) ? [{ row, index }] : [],
  );
  return (
    <div class="panel">
      <h2>Model rates</h2>
      <p class="muted">
        Used for the cost estimates. Prices are USD per million tokens. Context window is what the gauge and marathon
        rule measure against. Tallywise fetches the latest windows + rates from its update server on launch; edit a
        value below to override, or reset to the published defaults.
      </p>
      <input
        type="search"
        class="rates-filter"
        placeholder="Filter models…"
        aria-label="Filter models"
        value={filter}
        onInput={(event) => setFilter(event.currentTarget.value)}
      />
      <table class="rates">
        <thead>
          <tr>
            <th>Model</th>
            {COLUMNS.map((column) => (
              <th key={column.field}>{column.header}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {shown.map(({ row, index }) => (
            <tr key={index}>
              <td>{row.name}</td>
              {COLUMNS.map((column) => {
                const published = referenceFigure(reference, row, column.field);
                const changed = published === undefined || published !== row[column.field];
                return (
                  <td key={column.field}>
                    <RateInput
                      step={column.step}
                      changed={changed}
                      title={changed ? `Changed from the published ${published ?? 'list, which has no such model'}` : undefined}
                      label={`${row.name} ${column.header}`}
                      value={row[column.field]}
                      onCommit={(value) => onEditRate(index, column.field, value)}
                    />
                  </td>
                );
              })}
            </tr>
          ))}
          {shown.length === 0 && (
            <tr>
              <td class="muted" colSpan={COLUMNS.length + 1}>
                No model matches “{filter.trim()}”.
              </td>
            </tr>
          )}
        </tbody>
      </table>
      <button class="reset-rates" onClick={onResetModels}>
        Reset to published defaults
      </button>
    </div>
  );
}

/**
 * One figure's field. What is typed is kept here until it is committed, so that the view drawn
 * again meanwhile (a scan ending, the published list arriving) leaves it as typed.
 */
function RateInput({
  step,
  changed,
  title,
  label,
  value,
  onCommit,
}: {
  step: number;
  changed: boolean;
  title: string | undefined;
  label: string;
  value: number | null | undefined;
  onCommit(value: number | null): void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      type="number"
      step={step}
      class={changed ? 'changed' : undefined}
      title={title}
      aria-label={label}
      value={draft ?? value ?? ''}
      onInput={(event) => setDraft(event.currentTarget.value)}
      onChange={(event) => {
        setDraft(null);
        // An emptied field (or one holding no number yet) is no figure at all.
        const text = event.currentTarget.value;
        onCommit(text === '' ? null : Number(text));
      }}
      // Left unchanged, the field shows the settings' figure again.
      onBlur={() => setDraft(null)}
    />
  );
}
