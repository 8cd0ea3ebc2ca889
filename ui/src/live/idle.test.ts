import { describe, expect, it } from 'vitest';
import { idleText } from './idle';

describe('idleText', () => {
  const now = 10 * 3_600_000;
  it.each([
    [now - 30_000, null],
    [now - 60_000, 'idle 1 min'],
    [now - 12 * 60_000 - 59_000, 'idle 12 min'],
    [now - 125 * 60_000, 'idle 2 h 5 min'],
    [0, null], // no time in the transcript
  ])('last active at %d: %s', (last, text) => expect(idleText(last, now)).toBe(text));
});
