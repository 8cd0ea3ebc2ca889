import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { formatDayMonth, formatWhen } from './when';

// Node re-reads TZ whenever it is assigned, so each block runs in its own zone.
const local = (y: number, mo: number, d: number, h = 0, mi = 0) => new Date(y, mo - 1, d, h, mi).getTime();

describe.each([
  ['America/New_York', 'Dec 31, 1969'],
  ['Asia/Kolkata', 'Jan 1, 1970'],
])('formatWhen in %s', (zone, epochDate) => {
  beforeAll(() => {
    vi.stubEnv('TZ', zone);
  });
  afterAll(() => {
    vi.unstubAllEnvs();
  });

  it('shows the local time on the current local day, the month and day otherwise, and the year outside this one', () => {
    const now = local(2026, 3, 5, 14, 30);
    const cases: Array<[number, string]> = [
      [local(2026, 3, 5, 0, 5), 'today 00:05'],
      [local(2026, 3, 5, 9, 5), 'today 09:05'],
      [local(2026, 3, 5, 23, 59), 'today 23:59'],
      [local(2026, 3, 4, 23, 59), 'Mar 4'],
      [local(2026, 1, 1, 0, 0), 'Jan 1'],
      [local(2025, 12, 31, 23, 59), 'Dec 31, 2025'],
      [local(2026, 3, 5, 12) + 365 * 86_400_000, 'Mar 5, 2027'], // same month and day, another year
    ];
    for (const [ts, text] of cases) expect(formatWhen(ts, now)).toBe(text);
  });

  it('names a day as a sentence does, with the year outside the current one', () => {
    const now = local(2026, 3, 5, 14, 30);
    expect(formatDayMonth(local(2026, 3, 1, 9), now)).toBe('1 Mar');
    expect(formatDayMonth(local(2025, 12, 24, 9), now)).toBe('24 Dec 2025');
  });

  it('gives the epoch its local date', () => {
    expect(new Date(0).getTimezoneOffset()).not.toBe(0); // the zone really is in force
    expect(formatWhen(0, local(2026, 3, 5))).toBe(epochDate);
  });
});
