import { SessionsExport } from './SessionsExport';
import type { SessionsModel } from './sessionsModel';
import { GRADE_OPTIONS, type GradeFilter } from './sessionRows';

export interface SessionsToolbarProps {
  model: SessionsModel;
  sources: readonly string[];
  /** The number of sessions before filtering. */
  total: number;
}

/** The grade and source selects, the search field, "N of M" and the export. */
export function SessionsToolbar({ model, sources, total }: SessionsToolbarProps) {
  return (
    <div class="panel sessions-toolbar">
      <label>
        <span>Grade</span>
        <select value={model.grade.value} onChange={(e) => (model.grade.value = e.currentTarget.value as GradeFilter)}>
          {GRADE_OPTIONS.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span>Source</span>
        <select value={model.source.value} onChange={(e) => (model.source.value = e.currentTarget.value)}>
          <option value="all">All sources</option>
          {sources.map((source) => (
            <option key={source} value={source}>
              {source}
            </option>
          ))}
        </select>
      </label>
      <label class="sessions-search">
        <input
          type="text"
          placeholder="Filter by project or session id…"
          value={model.search.value}
          onInput={(e) => (model.search.value = e.currentTarget.value)}
        />
      </label>
      <span class="sessions-count">
        {model.shown.value.length} of {total}
      </span>
      <SessionsExport rows={model.shown.value} />
    </div>
  );
}
