import { middleCut } from '../format/project';
import type { ComponentChildren } from 'preact';
import { GradeBadge } from '../components/GradeBadge';
import { formatTokens } from '../format/tokens';
import { formatUsd } from '../format/usd';
import { sessionDuration, sessionWhen } from '../format/sessionTime';
import type { SessionRow, SortKey } from './sessionRows';

export interface Column {
  header: string;
  /** Null for a column that does not sort. */
  sortKey: SortKey | null;
  /** Names the column's width in the table's fixed layout. */
  className: string;
  cell(row: SessionRow, now: number): ComponentChildren;
}

const GRADE: Column = { header: 'Grade', sortKey: 'grade', className: 'col-grade', cell: (row) => <GradeBadge letter={row.letter} /> };
const WHEN: Column = {
  header: 'When',
  sortKey: 'recent',
  className: 'col-when',
  cell: (row, now) => sessionWhen(row.session, now),
};
// Rows keep one line, so a long project name is cut short on screen and shown whole on hover;
// the mark of a removed transcript comes first, where the cut never reaches it.
// Longer names are cut in the middle; the cell's tooltip holds the whole folder.
const PROJECT_CHARACTERS = 40;

const PROJECT: Column = {
  header: 'Project',
  sortKey: 'project',
  className: 'col-project',
  cell: (row) => (
    <>
      {row.removed && <span class="removed-mark">transcript removed</span>}
      <span title={row.session.cwd ?? row.session.project}>{middleCut(row.label, PROJECT_CHARACTERS)}</span>
    </>
  ),
};
const TURNS: Column = { header: 'Turns', sortKey: 'turns', className: 'col-turns', cell: (row) => String(row.session.turnCount) };
const DURATION: Column = {
  header: 'Duration',
  sortKey: 'duration',
  className: 'col-duration',
  cell: (row) => sessionDuration(row.session),
};
const TOKENS: Column = { header: 'Tokens', sortKey: 'tokens', className: 'col-tokens', cell: (row) => formatTokens(row.session.totalTokens) };
const COST: Column = { header: 'Est. cost', sortKey: 'cost', className: 'col-cost', cell: (row) => formatUsd(row.session.estCostUsd) };
const SOURCE: Column = {
  header: 'Source',
  sortKey: null,
  className: 'col-source',
  cell: (row) => <span class="muted">{row.session.entrypoint || '?'}</span>,
};

/** The table's columns, left to right; the cost column only while costs are shown. */
export function sessionColumns(showCost: boolean): Column[] {
  return showCost ? [GRADE, WHEN, PROJECT, TURNS, DURATION, TOKENS, COST, SOURCE] : [GRADE, WHEN, PROJECT, TURNS, DURATION, TOKENS, SOURCE];
}
