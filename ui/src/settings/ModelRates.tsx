import type { ModelPrice } from '../records';

type Figure = Exclude<keyof ModelPrice, 'match' | 'name' | 'longContext'>;

/** The editable columns, left to right, with the spinner step of each. */
const COLUMNS: ReadonlyArray<{ header: string; field: Figure; step: number }> = [
  { header: 'Input', field: 'inputPerMTok', step: 0.01 },
  { header: 'Output', field: 'outputPerMTok', step: 0.01 },
  { header: 'Cache write 5m', field: 'cacheWrite5mPerMTok', step: 0.01 },
  { header: 'Cache write 1h', field: 'cacheWrite1hPerMTok', step: 0.01 },
  { header: 'Cache read', field: 'cacheReadPerMTok', step: 0.01 },
  { header: 'Window', field: 'contextWindow', step: 1000 },
];

export interface ModelRatesProps {
  /** The settings' model rows, edited in place. */
  models: ModelPrice[];
  onModelsChanged(): void;
  onResetModels(): void;
}

/**
 * Every model's prices and window as number fields. Each input goes into the row at once
 * (memory only); a committed change (the field left, a spinner click) saves and rescans.
 */
export function ModelRates({ models, onModelsChanged, onResetModels }: ModelRatesProps) {
  return (
    <div class="panel">
      <h2>Model rates</h2>
      <p class="muted">
        Used for the cost estimates. Prices are USD per million tokens. Context window is what the gauge and marathon
        rule measure against. Tallywise fetches the latest windows + rates from its update server on launch; edit a
        value below to override, or reset to the published defaults.
      </p>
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
          {models.map((row, index) => (
            <tr key={index}>
              <td>{row.name}</td>
              {COLUMNS.map((column) => (
                <td key={column.field}>
                  <input
                    type="number"
                    step={column.step}
                    aria-label={`${row.name} ${column.header}`}
                    value={row[column.field] ?? ''}
                    onInput={(event) => {
                      // An emptied field (or one holding no number yet) is no figure at all.
                      const text = event.currentTarget.value;
                      row[column.field] = text === '' ? null : Number(text);
                    }}
                    onChange={onModelsChanged}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <button class="reset-rates" onClick={onResetModels}>
        Reset to published defaults
      </button>
    </div>
  );
}
