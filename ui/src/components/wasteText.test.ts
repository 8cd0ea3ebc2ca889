import { describe, expect, it } from 'vitest';
import { wasteText } from './wasteText';

describe('wasteText', () => {
  it.each([
    [45_200, 0.226, '~45.2k tokens wasted\u00a0(est. $0.23)'],
    [45_200, null, '~45.2k tokens wasted'], // costs hidden
    [0, 0, null], // no waste, no text, even with costs shown
    [0, null, null],
  ])('%d tokens at %s dollars', (tokens, cost, text) => {
    expect(wasteText(tokens, cost)).toBe(text);
  });
});
