import { describe, expect, it } from 'vitest';
import { percentReporter, type DownloadEvent } from './downloadProgress';

const started = (contentLength?: number): DownloadEvent => ({
  event: 'Started',
  data: contentLength === undefined ? {} : { contentLength },
});
const chunk = (chunkLength: number): DownloadEvent => ({ event: 'Progress', data: { chunkLength } });

function percents(events: DownloadEvent[]): number[] {
  const seen: number[] = [];
  const report = percentReporter((percent) => seen.push(percent));
  events.forEach(report);
  return seen;
}

describe('download percentages', () => {
  it.each([
    { what: '1,500 of 10,000 bytes', events: [started(10_000), chunk(1_000), chunk(500)], expected: [10, 15] },
    { what: 'an exact half rounds up', events: [started(8), chunk(1), chunk(3)], expected: [13, 50] },
    { what: 'the whole download', events: [started(3), chunk(1), chunk(2), { event: 'Finished' }], expected: [33, 100] },
    { what: 'no stated size', events: [started(), chunk(1_000), { event: 'Finished' }], expected: [] },
    { what: 'a stated size of 0', events: [started(0), chunk(1_000)], expected: [] },
  ] satisfies Array<{ what: string; events: DownloadEvent[]; expected: number[] }>)('$what', ({ events, expected }) => {
    expect(percents(events)).toEqual(expected);
  });
});
