import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Column } from './columns';
import type { RowSort, SessionRow, SortKey } from './sessionRows';

export interface SessionsTableProps {
  rows: readonly SessionRow[];
  columns: readonly Column[];
  sort: RowSort;
  /** The time the When column is told against. */
  now: number;
  onHeaderClick(key: SortKey): void;
  onRowClick(row: SessionRow): void;
}

// Rows drawn beyond each edge of the window, so a quick scroll does not show blank space.
const OVERSCAN = 20;
// Before the first row is measured: 2rem badge, 0.45rem padding above and below, 1px line.
const ESTIMATED_ROW_PX = 47;

interface RowRange {
  first: number;
  end: number;
}

/**
 * The session table. A long history would cost seconds to draw whole, so only the rows in the
 * window (and a margin) are in the document; spacer rows above and below keep the page's
 * height and scroll position as if every row were there. All rows share one height.
 */
export function SessionsTable({ rows, columns, sort, now, onHeaderClick, onRowClick }: SessionsTableProps) {
  const body = useRef<HTMLTableSectionElement>(null);
  const [rowPx, setRowPx] = useState(ESTIMATED_ROW_PX);
  const [range, setRange] = useState<RowRange>({ first: 0, end: 0 });

  // Rows are measured once drawn; the estimate only serves the very first drawing.
  useLayoutEffect(() => {
    const measured = body.current?.querySelector('tr.session-row')?.getBoundingClientRect().height;
    if (measured !== undefined && measured > 0 && Math.abs(measured - rowPx) > 0.01) setRowPx(measured);
  });

  useLayoutEffect(() => {
    const update = () => {
      const element = body.current;
      if (element === null) return;
      const top = element.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(-top / rowPx) - OVERSCAN);
      const end = Math.min(rows.length, Math.ceil((window.innerHeight - top) / rowPx) + OVERSCAN);
      setRange((old) => (old.first === first && old.end === end ? old : { first, end }));
    };
    update();
    window.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    return () => {
      window.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
    };
  }, [rows, rowPx]);

  const first = Math.min(range.first, rows.length);
  const end = Math.max(first, Math.min(range.end, rows.length));
  return (
    <div class="panel sessions-panel">
      <table class="sessions-table">
        <colgroup>
          {columns.map((column) => (
            <col key={column.header} class={column.className} />
          ))}
        </colgroup>
        <thead>
          <tr>
            {columns.map((column) => (
              <HeaderCell key={column.header} column={column} sort={sort} onClick={onHeaderClick} />
            ))}
          </tr>
        </thead>
        <tbody ref={body}>
          {rows.length === 0 ? (
            <tr>
              <td class="no-match muted" colSpan={columns.length}>
                No sessions match these filters.
              </td>
            </tr>
          ) : (
            <>
              <Spacer px={first * rowPx} span={columns.length} />
              {rows.slice(first, end).map((row) => (
                <tr
                  key={row.session.path}
                  class="session-row"
                  data-path={row.session.path}
                  tabIndex={0}
                  onClick={() => onRowClick(row)}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') onRowClick(row);
                  }}
                >
                  {columns.map((column) => (
                    <td key={column.header} class={column.className}>
                      {column.cell(row, now)}
                    </td>
                  ))}
                </tr>
              ))}
              <Spacer px={(rows.length - end) * rowPx} span={columns.length} />
            </>
          )}
        </tbody>
      </table>
    </div>
  );
}

/** A header that sorts is a button, and the column says how it is sorted (aria-sort). */
function HeaderCell({ column, sort, onClick }: { column: Column; sort: RowSort; onClick(key: SortKey): void }) {
  const key = column.sortKey;
  if (key === null) return <th class={column.className}>{column.header}</th>;
  const active = key === sort.key;
  const direction = sort.dir === 'asc' ? 'ascending' : 'descending';
  return (
    <th class={`${column.className} sortable${active ? ' active' : ''}`} aria-sort={active ? direction : 'none'}>
      <button class="sort-button" onClick={() => onClick(key)}>
        {column.header}
        {active && ' '}
        {active && (
          <span class="sort-arrow" aria-hidden="true">
            {sort.dir === 'asc' ? '▲' : '▼'}
          </span>
        )}
      </button>
    </th>
  );
}

/** Stands in for rows outside the window. */
function Spacer({ px, span }: { px: number; span: number }) {
  if (px === 0) return null;
  return (
    <tr class="spacer" aria-hidden="true">
      <td colSpan={span} style={{ height: `${px}px` }} />
    </tr>
  );
}
