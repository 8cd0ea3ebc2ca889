import { describe, expect, it } from 'vitest';
import type { Turn } from '../records';
import { turnChartGeometry } from './turnChartGeometry';

function turn(usage: { output?: number; cacheWrite?: number; input?: number; cacheRead?: number }, contextTokens = 0, compactedBefore = false): Turn {
  const zero = { input: 0, output: 0, cacheRead: 0, cacheWrite: 0, cacheWrite5m: 0, cacheWrite1h: 0 };
  return {
    startTs: 0,
    endTs: 0,
    promptLength: 0,
    model: '',
    contextTokens,
    usage: { ...zero, ...usage },
    sidechainUsage: zero,
    gapBeforeMs: 0,
    compactedBefore,
  };
}

const turns = (n: number) => Array.from({ length: n }, () => turn({ output: 10 }, 1_000));

describe('turnChartGeometry', () => {
  it.each([
    // [turns, bar width, where the last bar ends]
    [1, 24, 24],
    [26, 24, 674],
    [27, 700 / 27 - 2, 698], // from 27 turns on the bars fill the width exactly …
    [175, 2, 698],
    [176, 2, 702], // … until they reach their 2-unit minimum and run off the drawing
  ])('%d turns give bars %d wide, the last ending at %d', (n, width, end) => {
    const { bars } = turnChartGeometry(turns(n), 200_000);
    expect(bars).toHaveLength(n);
    expect(bars[0].x).toBe(0);
    expect(bars[n - 1].width).toBeCloseTo(width, 9);
    expect(bars[n - 1].x + bars[n - 1].width).toBeCloseTo(end, 9);
  });

  it('stacks output, cache writes and fresh input on one scale set by the largest turn; cache reads are not charted', () => {
    const { bars } = turnChartGeometry(
      [turn({ output: 100, cacheWrite: 300, input: 300, cacheRead: 1_000_000 }, 45_600), turn({ output: 1_400 }, 200_000)],
      200_000,
    );
    expect(bars[0]).toEqual({
      x: 0,
      width: 24,
      output: { y: 170, height: 10 },
      cacheWrite: { y: 140, height: 30 },
      input: { y: 110, height: 30 },
      title: 'Turn 1: 700 tokens, context 45.6k',
      compacted: false,
    });
    expect(bars[1].output).toEqual({ y: 40, height: 140 }); // the tallest bar tops out at y = 40
  });

  it('gives a turn without charted tokens a zero-height bar, its tooltip and its context point', () => {
    const { bars, contextPoints } = turnChartGeometry([turn({ cacheRead: 5_000 }, 100_000)], 200_000);
    expect([bars[0].output, bars[0].cacheWrite, bars[0].input]).toEqual([
      { y: 180, height: 0 },
      { y: 180, height: 0 },
      { y: 180, height: 0 },
    ]);
    expect(bars[0].title).toBe('Turn 1: 0 tokens, context 100.0k');
    expect(contextPoints).toBe('12,95');
  });

  it('draws the context on the window scale, a context above the window on the window line', () => {
    const { contextPoints, windowLabel } = turnChartGeometry(
      [turn({ output: 1 }, 0), turn({ output: 1 }, 100_000), turn({ output: 1 }, 250_000)],
      200_000,
    );
    expect(contextPoints).toBe('12,180 38,95 64,10');
    expect(windowLabel).toBe('context window (200.0k)');
    // A window edited to 0 draws every context on the baseline, never at NaN.
    expect(turnChartGeometry([turn({ output: 1 }, 0), turn({ output: 1 }, 0)], 0).contextPoints).toBe('12,180 38,180');
  });

  it('marks the turns that began after a compaction', () => {
    const { bars } = turnChartGeometry([turn({ output: 1 }), turn({ output: 1 }, 0, true)], 200_000);
    expect(bars.map((b) => b.compacted)).toEqual([false, true]);
  });
});

describe('turn chart axes', () => {
  it('scales tokens to the largest turn, the context in quarters of the window, and numbers round turns', () => {
    const session = Array.from({ length: 12 }, (_, i) => turn({ output: i === 3 ? 1_400 : 100 }, 1_000));
    const { tokenTicks, contextTicks, turnTicks } = turnChartGeometry(session, 200_000);
    expect(tokenTicks.map((t) => t.label)).toEqual(['0', '200', '400', '600', '800', '1000', '1200', '1400']);
    expect(tokenTicks.map((t) => t.at)).toEqual([180, 160, 140, 120, 100, 80, 60, 40]); // 1,400 tokens reach y = 40
    expect(contextTicks).toEqual([
      { at: 180, label: '0' },
      { at: 137.5, label: '50.0k' },
      { at: 95, label: '100.0k' },
      { at: 52.5, label: '150.0k' },
      { at: 10, label: '200.0k' },
    ]);
    // Every 2nd turn and the first, under the centres of 24-unit bars 26 apart.
    expect(turnTicks.map((t) => t.label)).toEqual(['1', '2', '4', '6', '8', '10', '12']);
    expect(turnTicks[0].at).toBe(12);
    expect(turnTicks[1].at).toBe(38);
  });
});
