import { describe, expect, it } from 'vitest';
import { summaryFixture } from '../testing/fakeHistory';
import type { SessionSummary } from '../records';
import { filterRows, sessionRow, sortAfterHeaderClick, sortRows, sources, type RowFilters, type RowSort, type SessionRow } from './sessionRows';

// The history in ascending start order; ids name what each session is for.
const history: Array<[Partial<SessionSummary>, number | null, string]> = [
  [{ sessionId: 'a1', project: 'my-ABC-app', entrypoint: 'cli', endTs: 300, totalTokens: 500, turnCount: 4 }, 95, 'A'],
  [{ sessionId: 'b2', project: 'zeta', entrypoint: 'claude-vscode', endTs: 100, totalTokens: 500, turnCount: 9 }, 65, 'D'],
  [{ sessionId: 'c3-abc', project: 'Beta', entrypoint: null, endTs: 200, totalTokens: 900, turnCount: 1 }, null, '—'],
  [{ sessionId: 'd4', project: 'alpha', entrypoint: 'cli', endTs: 400, totalTokens: 100, turnCount: 9 }, 40, 'F'],
  [{ sessionId: 'e5', project: 'alpha', entrypoint: 'cli', endTs: 50, totalTokens: 500, turnCount: 2 }, 85, 'B'],
];
const rows: SessionRow[] = history.map(([fields, score, letter]) => sessionRow(summaryFixture(fields), score, letter));
const ids = (list: SessionRow[]) => list.map((row) => row.session.sessionId);
const all: RowFilters = { grade: 'all', source: 'all', search: '' };

describe('filterRows', () => {
  it.each<[Partial<RowFilters>, string[]]>([
    [{}, ['a1', 'b2', 'c3-abc', 'd4', 'e5']], // "All" keeps the ungraded row too
    [{ grade: 'below' }, ['b2', 'd4']], // D and F only; "—" is not below
    [{ grade: 'B' }, ['e5']],
    [{ source: 'cli' }, ['a1', 'd4', 'e5']],
    [{ source: 'claude-vscode', grade: 'below' }, ['b2']],
    [{ search: ' ABC ' }, ['a1', 'c3-abc']], // trimmed, either case, project or session id
    [{ search: '   ' }, ['a1', 'b2', 'c3-abc', 'd4', 'e5']], // blanks only filter nothing
    [{ search: 'nothing' }, []],
  ])('%o keeps %o', (filters, expected) => {
    expect(ids(filterRows(rows, { ...all, ...filters }))).toEqual(expected);
  });
});

describe('sortRows', () => {
  it.each<[RowSort, string[]]>([
    [{ key: 'recent', dir: 'desc' }, ['d4', 'a1', 'c3-abc', 'b2', 'e5']],
    [{ key: 'grade', dir: 'asc' }, ['d4', 'b2', 'e5', 'a1', 'c3-abc']], // no score counts as 100
    [{ key: 'project', dir: 'asc' }, ['d4', 'e5', 'c3-abc', 'a1', 'b2']], // locale order, ties in start order
    // equal token counts keep start order in both directions
    [{ key: 'tokens', dir: 'desc' }, ['c3-abc', 'a1', 'b2', 'e5', 'd4']],
    [{ key: 'tokens', dir: 'asc' }, ['d4', 'a1', 'b2', 'e5', 'c3-abc']],
    [{ key: 'turns', dir: 'desc' }, ['b2', 'd4', 'a1', 'e5', 'c3-abc']],
  ])('%o gives %o', (sort, expected) => {
    expect(ids(sortRows(rows, sort))).toEqual(expected);
  });
});

it.each<RowSort['dir']>(['desc', 'asc'])('sorts sessions without a time after every dated one by date, %s', (dir) => {
  const undated = sessionRow(summaryFixture({ sessionId: 'u0', endTs: 0 }), null, '—');
  const sorted = ids(sortRows([undated, ...rows], { key: 'recent', dir }));
  expect(sorted.at(-1)).toBe('u0');
  expect(sorted.slice(0, -1)).toEqual(ids(sortRows(rows, { key: 'recent', dir })));
});

describe('sortAfterHeaderClick', () => {
  it.each<[RowSort, RowSort['key'], RowSort]>([
    [{ key: 'recent', dir: 'desc' }, 'tokens', { key: 'tokens', dir: 'desc' }],
    [{ key: 'tokens', dir: 'desc' }, 'tokens', { key: 'tokens', dir: 'asc' }], // the same column turns
    [{ key: 'recent', dir: 'desc' }, 'project', { key: 'project', dir: 'asc' }],
    [{ key: 'recent', dir: 'desc' }, 'grade', { key: 'grade', dir: 'asc' }],
    [{ key: 'project', dir: 'desc' }, 'duration', { key: 'duration', dir: 'desc' }],
    [{ key: 'tokens', dir: 'asc' }, 'cost', { key: 'cost', dir: 'desc' }],
    [{ key: 'cost', dir: 'desc' }, 'recent', { key: 'recent', dir: 'desc' }],
  ])('from %o a click on %s gives %o', (sort, key, expected) => {
    expect(sortAfterHeaderClick(sort, key)).toEqual(expected);
  });
});

it('lists the distinct entry points in order of first appearance', () => {
  expect(sources(rows.map((row) => row.session))).toEqual(['cli', 'claude-vscode']);
});
