import { describe, expect, it } from 'vitest';
import { axisTicks } from './axisTicks';

describe('axisTicks', () => {
  it.each([
    [45_200, [0, 10_000, 20_000, 30_000, 40_000]],
    [100, [0, 20, 40, 60, 80, 100]],
    [1, [0, 0.2, 0.4, 0.6, 0.8, 1]],
    [7, [0, 1, 2, 3, 4, 5, 6, 7]],
    [3_200_000, [0, 500_000, 1_000_000, 1_500_000, 2_000_000, 2_500_000, 3_000_000]],
    [0, [0]],
  ])('up to %d', (max, ticks) => expect(axisTicks(max)).toEqual(ticks));

  it('never passes the top and gives at least four values above 0 for any positive top', () => {
    for (const max of [0.3, 9, 11, 99, 101, 12_345, 987_654_321]) {
      const ticks = axisTicks(max);
      expect(ticks.at(-1)!).toBeLessThanOrEqual(max);
      expect(ticks.length).toBeGreaterThanOrEqual(5);
    }
  });
});
