import { isUndated } from '../format/sessionTime';
import { projectLabel } from '../format/project';
import type { SessionSummary } from '../records';

export type GradeFilter = 'all' | 'below' | 'A' | 'B' | 'C' | 'D' | 'F';
export type SortKey = 'recent' | 'grade' | 'project' | 'turns' | 'duration' | 'tokens' | 'cost';
export type SortDir = 'asc' | 'desc';

/** A session with its grade, as the table lists it. */
export interface SessionRow {
  session: SessionSummary;
  /** 0 to 100, or null when no rule judges the session. */
  score: number | null;
  /** "A" to "F", or "—" without a score. */
  letter: string;
  /** Lower-cased once per list, so each keystroke of the search only compares. */
  /** The project as it reads (projectLabel). */
  label: string;
  /** The label and the project folder's name, lowercased: the search matches either. */
  projectKey: string;
  sessionIdKey: string;
  /** The transcript is gone; the history kept what it held. */
  removed: boolean;
}

export interface RowFilters {
  grade: GradeFilter;
  /** "all", or one entry-point text. */
  source: string;
  search: string;
}

export interface RowSort {
  key: SortKey;
  dir: SortDir;
}

/** The grade select's options, in order. */
export const GRADE_OPTIONS: ReadonlyArray<{ value: GradeFilter; label: string }> = [
  { value: 'all', label: 'All' },
  { value: 'below', label: 'D & F only' },
  { value: 'A', label: 'A' },
  { value: 'B', label: 'B' },
  { value: 'C', label: 'C' },
  { value: 'D', label: 'D' },
  { value: 'F', label: 'F' },
];

/** The direction a column sorts in when it is first chosen: the "best" rows first. */
export const FIRST_DIRECTION: Readonly<Record<SortKey, SortDir>> = {
  grade: 'asc',
  recent: 'desc',
  project: 'asc',
  turns: 'desc',
  duration: 'desc',
  tokens: 'desc',
  cost: 'desc',
};

export function sessionRow(session: SessionSummary, score: number | null, letter: string, removed = false): SessionRow {
  const label = projectLabel(session);
  return {
    session,
    score,
    letter,
    label,
    // The folder's name is searched too only where the label is not that name already.
    projectKey: (label === session.project ? label : `${label}\n${session.project}`).toLowerCase(),
    sessionIdKey: session.sessionId.toLowerCase(),
    removed,
  };
}


/** The distinct non-empty entry points, in order of first appearance. */
export function sources(sessions: readonly SessionSummary[]): string[] {
  const seen = new Set<string>();
  for (const session of sessions) if (session.entrypoint) seen.add(session.entrypoint);
  return [...seen];
}

// An ungraded session sorts as a perfect one: nothing counts against it.
const UNGRADED_SCORE = 100;
const collator = new Intl.Collator();

const COMPARE: Readonly<Record<SortKey, (a: SessionRow, b: SessionRow) => number>> = {
  recent: (a, b) => a.session.endTs - b.session.endTs,
  grade: (a, b) => (a.score ?? UNGRADED_SCORE) - (b.score ?? UNGRADED_SCORE),
  project: (a, b) => collator.compare(a.label, b.label),
  turns: (a, b) => a.session.turnCount - b.session.turnCount,
  duration: (a, b) => a.session.durationMs - b.session.durationMs,
  tokens: (a, b) => a.session.totalTokens - b.session.totalTokens,
  cost: (a, b) => a.session.estCostUsd - b.session.estCostUsd,
};

/**
 * The rows in the chosen order. The sort is stable and only the sign of the comparison turns
 * for "desc", so rows that compare equal keep the list's order (ascending start) either way.
 * By date, sessions without a time come after every dated one in either direction.
 */
export function sortRows(rows: readonly SessionRow[], sort: RowSort): SessionRow[] {
  const compare = COMPARE[sort.key];
  const sign = sort.dir === 'asc' ? 1 : -1;
  const undatedLast = (a: SessionRow, b: SessionRow) =>
    sort.key === 'recent' ? Number(isUndated(a.session)) - Number(isUndated(b.session)) : 0;
  return [...rows].sort((a, b) => undatedLast(a, b) || sign * compare(a, b));
}

/** The rows that pass the grade, source and search filters, in their given order. */
export function filterRows(rows: readonly SessionRow[], filters: RowFilters): SessionRow[] {
  const needle = filters.search.trim().toLowerCase();
  return rows.filter(
    (row) =>
      passesGrade(row.letter, filters.grade) &&
      (filters.source === 'all' || (row.session.entrypoint ?? '') === filters.source) &&
      (needle === '' || row.projectKey.includes(needle) || row.sessionIdKey.includes(needle)),
  );
}

function passesGrade(letter: string, filter: GradeFilter): boolean {
  if (filter === 'all') return true;
  if (filter === 'below') return letter === 'D' || letter === 'F';
  return letter === filter;
}

/** The sort after a click on a sortable header: the same column turns, another starts in its first direction. */
export function sortAfterHeaderClick(sort: RowSort, key: SortKey): RowSort {
  if (key === sort.key) return { key, dir: reverse(sort.dir) };
  return { key, dir: FIRST_DIRECTION[key] };
}

export function reverse(dir: SortDir): SortDir {
  return dir === 'asc' ? 'desc' : 'asc';
}
