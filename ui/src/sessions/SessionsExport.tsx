import { useState } from 'preact/hooks';
import { invoke } from '../host';
import { usePageEngine } from '../pageEngine';
import type { SessionRow } from './sessionRows';

type ExportFormat = 'csv' | 'json';

/**
 * "Export…": the rows as shown (filtered and sorted) to a CSV or JSON file the user places with
 * the desktop's save dialog; then where it went, or why it did not.
 */
export function SessionsExport({ rows }: { rows: readonly SessionRow[] }) {
  const { coaching } = usePageEngine();
  const [choosing, setChoosing] = useState(false);
  const [outcome, setOutcome] = useState<string | null>(null);
  const save = async (format: ExportFormat) => {
    setChoosing(false);
    setOutcome(null);
    const text = coaching.exportSessions(
      format,
      rows.map((row) => row.session),
      rows.map((row) => ({ path: row.session.path, score: row.score, grade: row.letter })),
    );
    try {
      const path = await invoke<string | null>('save_export', { name: `tallywise-sessions.${format}`, text });
      setOutcome(path === null ? null : `Saved ${rows.length} sessions to ${path}`);
    } catch (failure) {
      setOutcome(`Export failed: ${failure instanceof Error ? failure.message : String(failure)}`);
    }
  };
  return (
    <div class="sessions-export">
      <button aria-expanded={choosing} onClick={() => setChoosing(!choosing)}>
        Export…
      </button>
      {choosing && (
        <span class="export-formats" role="group" aria-label="Export format">
          <button onClick={() => void save('csv')}>CSV</button>
          <button onClick={() => void save('json')}>JSON</button>
        </span>
      )}
      <span class="muted export-outcome" role="status">
        {outcome}
      </span>
    </div>
  );
}
