import { describe, expect, it } from 'vitest';
import { gaugeDrawing } from './gaugeGeometry';

/** The end point of an arc path, as numbers. */
function end(arc: string | null): [number, number] {
  const parts = (arc ?? '').split(' ');
  return [Number(parts.at(-2)), Number(parts.at(-1))];
}

describe('gaugeDrawing', () => {
  it.each([
    [0.49, '--good', 49],
    [0.5, '--warn', 50],
    [0.795, '--warn', 80], // the colour uses the fill, the text the rounded percent
    [0.8, '--bad', 80],
    [1.7, '--bad', 100],
  ] as const)('colours a fill of %s with %s and reads %s%%', (pct, colour, percent) => {
    expect(gaugeDrawing(pct)).toMatchObject({ colour, percent });
  });

  it.each([
    [0.5, [100, 20]],
    [1, [180, 100]],
    [0.25, [100 - 80 * Math.SQRT1_2, 100 - 80 * Math.SQRT1_2]],
  ] as const)('ends the arc of a fill of %s at %j', (pct, [x, y]) => {
    const [ex, ey] = end(gaugeDrawing(pct).arc);
    expect(ex).toBeCloseTo(x, 9);
    expect(ey).toBeCloseTo(y, 9);
  });

  it('draws no arc for an empty or negative fill', () => {
    expect(gaugeDrawing(0)).toEqual({ arc: null, colour: '--good', percent: 0 });
    expect(gaugeDrawing(-0.2).arc).toBeNull();
  });
});
