import { describe, expect, it } from 'vitest';
import { dailyBars } from './dailyBars';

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
