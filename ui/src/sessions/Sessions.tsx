import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { SessionDetail } from '../detail/SessionDetail';
import type { Finding, SessionScore, SessionSummary } from '../records';
import type { TranscriptBackend } from '../history/transcriptBackend';
import type { Settings } from '../settings/settings';
import { sessionColumns } from './columns';
import { sessionRow, sources } from './sessionRows';
import { createSessionsModel } from './sessionsModel';
import { SessionsTable } from './SessionsTable';
import { SessionsToolbar } from './SessionsToolbar';
import './Sessions.css';

export interface SessionsProps {
  /** The history, oldest first. */
  sessions: readonly SessionSummary[];
  /** The grade of each session, in the order of `sessions`. */
  grades: readonly SessionScore[];
  findings: readonly Finding[];
  /** The paths of the sessions whose transcripts were removed. */
  removedPaths: ReadonlySet<string>;
  settings: Settings;
  backend: TranscriptBackend;
  /** The path of a session to show the detail of at once (a finding's link), or null. */
  openPath?: string | null;
}

/** Every session in a table that filters and sorts; a row opens its detail in the list's place. */
export function Sessions({ sessions, grades, findings, removedPaths, settings, backend, openPath = null }: SessionsProps) {
  // One list of rows, and the filters and sort over it, for as long as the view is shown; a
  // scan that ends meanwhile (a rescan, a settings change) replaces the rows under them.
  const rowsOf = () =>
    sessions.map((session, i) => sessionRow(session, grades[i].score, grades[i].grade, removedPaths.has(session.path)));
  const [model] = useState(() => {
    const created = createSessionsModel(rowsOf());
    created.selected.value = sessions.find((session) => session.path === openPath) ?? null;
    return created;
  });
  const shownFor = useRef(sessions);
  useEffect(() => {
    if (shownFor.current === sessions) return;
    shownFor.current = sessions;
    model.setRows(rowsOf());
  }, [sessions, grades, removedPaths]);
  const [now] = useState(Date.now);
  const sourceList = useMemo(() => sources(sessions), [sessions]);
  const columns = sessionColumns(settings.showCost);

  const selected = model.selected.value;
  // Back from a detail, the keyboard returns to the row that opened it.
  const opened = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (selected !== null) {
      opened.current = selected.path;
      return;
    }
    const path = opened.current;
    if (path === null) return;
    opened.current = null;
    // The table draws its rows once it has measured where it stands: after this frame.
    requestAnimationFrame(() => document.querySelector<HTMLElement>(`tr.session-row[data-path="${CSS.escape(path)}"]`)?.focus());
  }, [selected]);
  if (selected !== null) {
    return (
      <SessionDetail
        session={selected}
        score={grades[sessions.indexOf(selected)] ?? { path: selected.path, score: null, grade: '—' }}
        removed={removedPaths.has(selected.path)}
        findings={findings}
        settings={settings}
        backend={backend}
        onBack={() => (model.selected.value = null)}
      />
    );
  }
  return (
    <div class="sessions">
      <SessionsToolbar model={model} sources={sourceList} total={sessions.length} />
      <SessionsTable
        rows={model.shown.value}
        columns={columns}
        sort={model.sort.value}
        now={now}
        onHeaderClick={model.clickHeader}
        onRowClick={(row) => (model.selected.value = row.session)}
      />
      <button class="sort-direction" title="Reverse sort direction" onClick={model.reverseSort}>
        Sort: {model.sort.value.dir === 'asc' ? '▲' : '▼'}
      </button>
    </div>
  );
}
