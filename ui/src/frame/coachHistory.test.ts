import { describe, expect, it, vi } from 'vitest';
import type { CoachConfig, HistoryFigures, SessionSummary } from '../records';
import type { CoachedHistory } from '../wasm/coaching';
import { summaryFixture } from '../testing/fakeHistory';
import { coachHistory, type HistoryCoaching } from './coachHistory';

const config = { megaPasteChars: 15_000 } as CoachConfig;
const summaries: SessionSummary[] = ['late', 'early', 'sdk'].map((sessionId, i) =>
  summaryFixture({ sessionId, path: `/p/${sessionId}.jsonl`, startTs: [300, 100, 200][i] }),
);
const figures: HistoryFigures = {
  hygiene: 87,
  weekTotals: { thisWeekTokens: 1, lastWeekTokens: 2, thisWeekCostUsd: 3 },
  weekChange: '▼ 50% vs last week',
  daily: { entries: [], max: 1 },
};

/** Orders by start and leaves out the SDK session, as the engine does. */
function fakeCoaching(): HistoryCoaching {
  return {
    coachedHistory: vi.fn((given: readonly SessionSummary[]): CoachedHistory => {
      const sessions = [given[1], given[0]];
      const scores = sessions.map((s) => ({ path: s.path, score: 90, grade: 'A' }));
      return { report: { sessions, findings: [], scores, ...figures }, order: [1, 0] };
    }),
    historyFigures: vi.fn(() => figures),
  };
}

describe('coachHistory', () => {
  it('computes only the figures that follow now when the report of the same summaries was kept', () => {
    const coaching = fakeCoaching();
    const first = coachHistory(coaching, summaries, config, 1_000, undefined);
    expect(first.fresh?.order).toEqual([1, 0]);

    const again = coachHistory(coaching, summaries, config, 2_000, first.fresh);
    expect(coaching.coachedHistory).toHaveBeenCalledTimes(1);
    expect(coaching.historyFigures).toHaveBeenCalledWith([summaries[1], summaries[0]], first.report.scores, config, 2_000);
    expect(again).toEqual({ report: first.report, sources: first.sources });
    expect(again.report.sessions[0]).toBe(summaries[1]);
  });

  it.each([
    ['nothing', undefined],
    ['another build’s', { build: 'another', order: [1, 0], findings: [], scores: [{}, {}] }],
    ['an index past the summaries', { order: [1, 3], findings: [], scores: [{}, {}], unservedSources: [] }],
    ['fewer scores than sessions', { order: [1, 0], findings: [], scores: [{}], unservedSources: [] }],
    ['no findings', { order: [1, 0], scores: [{}, {}], unservedSources: [] }],
    ['no call sources', { order: [1, 0], findings: [], scores: [{}, {}] }],
    ['a text', 'kept'],
  ])('makes the whole report again from %s', (_, kept) => {
    const coaching = fakeCoaching();
    const build = coachHistory(fakeCoaching(), summaries, config, 1_000, undefined).fresh!.build;
    const value = typeof kept === 'object' ? { build, ...kept } : kept;

    const { fresh } = coachHistory(coaching, summaries, config, 1_000, value);
    expect(coaching.coachedHistory).toHaveBeenCalledTimes(1);
    expect(coaching.historyFigures).not.toHaveBeenCalled();
    expect(fresh?.order).toEqual([1, 0]);
  });

  it('keeps a folded session as its own summary and the changes, and holds whole one a later scan does not read', () => {
    const coaching = fakeCoaching();
    const folded = { ...summaries[1], totalTokens: 900 };
    vi.mocked(coaching.coachedHistory).mockReturnValue({
      report: { sessions: [folded, summaries[2]], findings: [], scores: [{ path: '', score: 1, grade: 'F' }, { path: '', score: 2, grade: 'F' }], ...figures },
      order: [{ own: 1, changes: { totalTokens: 900 } }, 2],
    });
    // Only the first two summaries are served by the record a later scan reads.
    const { fresh } = coachHistory(coaching, summaries, config, 1_000, undefined, 2);
    expect(fresh?.order).toEqual([{ own: 1, changes: { totalTokens: 900 } }, summaries[2]]);

    const later = coachHistory(coaching, summaries.slice(0, 2), config, 2_000, fresh);
    expect(later.report.sessions).toEqual([folded, summaries[2]]);
    // The usage windows still count the calls of the summary the later scan did not read.
    expect(later.sources.map((source) => source.path)).toEqual(summaries.map((summary) => summary.path));
    expect(coaching.coachedHistory).toHaveBeenCalledTimes(1);
  });
});
