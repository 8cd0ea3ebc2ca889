import { useState } from 'preact/hooks';
import './ChartAlternative.css';

export interface ChartAlternativeProps {
  /** One sentence that says what the chart shows. */
  summary: string;
  columns: readonly string[];
  rows: readonly (readonly string[])[];
}

/** What a chart shows in words: a sentence, and its figures as a table behind a toggle. */
export function ChartAlternative({ summary, columns, rows }: ChartAlternativeProps) {
  const [open, setOpen] = useState(false);
  return (
    <div class="chart-alternative">
      <p class="muted chart-summary">{summary}</p>
      <button class="chart-table-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? 'Hide table' : 'Show as table'}
      </button>
      {open && (
        <table class="chart-table">
          <thead>
            <tr>
              {columns.map((column) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, i) => (
              <tr key={i}>
                {row.map((cell, j) => (
                  <td key={j}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
