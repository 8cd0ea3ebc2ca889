import { computed, signal, type ReadonlySignal, type Signal } from '@preact/signals';
import type { SessionSummary } from '../records';
import { filterRows, reverse, sortAfterHeaderClick, sortRows, type GradeFilter, type RowSort, type SessionRow, type SortKey } from './sessionRows';

/** The Sessions view's own state; it lives as long as the view, an open detail included. */
export interface SessionsModel {
  readonly grade: Signal<GradeFilter>;
  readonly source: Signal<string>;
  readonly search: Signal<string>;
  readonly sort: ReadonlySignal<RowSort>;
  /** The rows that pass the filters, in the chosen order. */
  readonly shown: ReadonlySignal<SessionRow[]>;
  /** The session whose detail is open. */
  readonly selected: Signal<SessionSummary | null>;
  clickHeader(key: SortKey): void;
  reverseSort(): void;
  /** Replaces the rows (a scan ended while the view is shown); filters, sort and detail stay. */
  setRows(rows: readonly SessionRow[]): void;
}

export function createSessionsModel(rows: readonly SessionRow[]): SessionsModel {
  const grade = signal<GradeFilter>('all');
  const source = signal('all');
  const search = signal('');
  const sort = signal<RowSort>({ key: 'recent', dir: 'desc' });
  const all = signal(rows);
  // Sorting waits for a change of sort or rows; a keystroke in the search only filters the sorted rows.
  const sorted = computed(() => sortRows(all.value, sort.value));
  const shown = computed(() => filterRows(sorted.value, { grade: grade.value, source: source.value, search: search.value }));
  return {
    grade,
    source,
    search,
    sort,
    shown,
    selected: signal(null),
    clickHeader(key) {
      sort.value = sortAfterHeaderClick(sort.value, key);
    },
    reverseSort() {
      sort.value = { ...sort.value, dir: reverse(sort.value.dir) };
    },
    setRows(next) {
      all.value = next;
    },
  };
}
