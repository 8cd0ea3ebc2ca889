import { describe, expect, it } from 'vitest';
import { dailyAxes, dailyBars } from './dailyBars';

const month = (tokens: (i: number) => number) => {
  const entries = Array.from({ length: 30 }, (_, i) => ({ label: `3/${i + 1}`, tokens: tokens(i) }));
  return { entries, max: Math.max(1, ...entries.map((e) => e.tokens)) };
};

describe('dailyBars', () => {
  it('puts 30 bars of 16 units 4 apart, the last ending at 598', () => {
    const bars = dailyBars(month(() => 5));
    expect(bars.map((b) => b.x).slice(0, 3)).toEqual([2, 22, 42]);
    expect(bars[29].x + bars[29].width).toBe(598);
  });

  it.each([
    // [tokens of the day, the month's largest day, y, height, opacity, title]
    [45_200, 45_200, 20, 110, 0.9, '3/1: 45.2k tokens'], // the tallest day reaches y = 20
    [22_600, 45_200, 75, 55, 0.9, '3/1: 22.6k tokens'],
    [0, 45_200, 130, 0, 0.15, '3/1: 0 tokens'], // an empty day keeps a faint bar and its tooltip
    [0, 0, 130, 0, 0.15, '3/1: 0 tokens'], // a month without usage: scale maximum 1, no division by 0
  ])('a day of %d tokens against a top of %d', (tokens, top, y, height, opacity, title) => {
    const [bar] = dailyBars(month((i) => (i === 0 ? tokens : i === 1 ? top : 0)));
    expect(bar).toEqual({ x: 2, y, width: 16, height, opacity, title });
  });
});

describe('dailyAxes', () => {
  it('puts round token values at their bar heights and the dates under every 7th bar ending today', () => {
    const { tokens, dates } = dailyAxes(month((i) => (i === 4 ? 45_200 : 0)));
    expect(tokens).toEqual([
      { at: 130, label: '0' },
      { at: 130 - (10_000 / 45_200) * 110, label: '10.0k' },
      { at: 130 - (20_000 / 45_200) * 110, label: '20.0k' },
      { at: 130 - (30_000 / 45_200) * 110, label: '30.0k' },
      { at: 130 - (40_000 / 45_200) * 110, label: '40.0k' },
    ]);
    // The centre of bars 2, 9, 16, 23 and 30 (today's).
    expect(dates).toEqual([2, 9, 16, 23, 30].map((day) => ({ at: 20 * (day - 1) + 2 + 8, label: `3/${day}` })));
  });
});
