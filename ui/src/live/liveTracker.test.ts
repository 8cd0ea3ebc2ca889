import { describe, expect, it } from 'vitest';
import type { CoachConfig, LiveSession, ModelPrice } from '../records';
import { fakeFiles, fakeLiveEngine, line } from '../testing/fakeLive';
import { LiveTracker } from './liveTracker';

const config = { coldCacheGapMs: 300_000, coldRestartWindowMs: 1_800_000 } as CoachConfig;
const price = (inputPerMTok: number) => [{ match: 'opus', inputPerMTok }] as ModelPrice[];
const NOW = 10_000_000;

function setup(clock = { now: NOW }) {
  const files = fakeFiles();
  const engine = fakeLiveEngine();
  const published: LiveSession[][] = [];
  const tracker = new LiveTracker({
    backend: files.backend,
    engine: engine.engine,
    models: price(1),
    config,
    onUpdate: (list) => published.push(list),
    now: () => clock.now,
  });
  const last = () => published[published.length - 1];
  const change = (path: string, size: number) => tracker.enqueue({ path, size });
  return { files, engine, tracker, published, last, change, clock };
}

const MAIN = '/h/.claude/projects/app/main.jsonl';
const SUB = '/h/.claude/projects/app/main/subagents/agent-1.jsonl';

describe('LiveTracker', () => {
  it('parses a line only once a later chunk completes it, and never a last line without a feed', async () => {
    const t = setup();
    const whole = line(NOW, 5) + line(NOW, 7);
    await t.change(MAIN, t.files.append(MAIN, whole.slice(0, 10)));
    // Nothing parsed, so no event time: the file is not live yet and is forgotten until its next change.
    expect(t.last()).toEqual([]);
    await t.change(MAIN, t.files.append(MAIN, whole.slice(10, whole.length - 3)));
    expect(t.last()[0].summary.totalTokens).toBe(5);
    const unfinished = line(NOW, 100).trimEnd();
    await t.change(MAIN, t.files.append(MAIN, whole.slice(whole.length - 3) + unfinished));
    expect(t.last()[0].summary).toMatchObject({ turnCount: 2, totalTokens: 12 });
    expect(t.engine.fed.join('')).toBe(whole);
    expect(t.files.reads).toEqual([`${MAIN}@0`, `${MAIN}@0`, `${MAIN}@${whole.length - 3}`]);
  });

  it('keeps multi-byte characters whole across a chunk that splits a line', async () => {
    const t = setup();
    const text = `${JSON.stringify({ ts: NOW, tokens: 3, entrypoint: 'cli', note: 'é—✓' })}\n`;
    await t.change(MAIN, t.files.append(MAIN, text.slice(0, 40)));
    await t.change(MAIN, t.files.append(MAIN, text.slice(40)));
    expect(t.last()[0].summary.totalTokens).toBe(3);
  });

  it('reads a file again from offset 0 when the reported size is below its offset', async () => {
    const t = setup();
    await t.change(MAIN, t.files.append(MAIN, line(NOW, 5) + line(NOW, 5)));
    const size = t.files.replace(MAIN, line(NOW, 2));
    await t.change(MAIN, size);
    expect(t.files.reads).toEqual([`${MAIN}@0`, `${MAIN}@0`]);
    expect(t.last()[0].summary).toMatchObject({ turnCount: 1, totalTokens: 2 });
    expect(t.engine.openFeeds()).toBe(1);
  });

  it('reads on from its offset when a notification lags bytes an earlier read already took', async () => {
    const t = setup();
    const size = t.files.append(MAIN, line(NOW, 5));
    // The watcher measured the file twice for one append (modify, close); the next line was
    // written before the first of those two was handled.
    const whole = t.files.append(MAIN, line(NOW, 7));
    await t.change(MAIN, size);
    await t.change(MAIN, size);
    expect(t.files.reads).toEqual([`${MAIN}@0`, `${MAIN}@${whole}`]);
    expect(t.last()[0].summary).toMatchObject({ turnCount: 2, totalTokens: 12 });
  });

  it('republishes on a change that brings no new bytes, stamped with the current time', async () => {
    const t = setup();
    const size = t.files.append(MAIN, line(NOW, 5));
    await t.change(MAIN, size);
    t.clock.now = NOW + 1_000;
    await t.change(MAIN, size);
    expect(t.published).toHaveLength(2);
    expect(t.last()[0].summary).toMatchObject({ turnCount: 1, mtimeMs: NOW + 1_000, fileSize: size });
  });

  it.each([
    ['a main session 30 minutes old', MAIN, 1_800_000, true],
    ['a main session 30 minutes and 1 ms old', MAIN, 1_800_001, false],
    ['a subagent 5 minutes old', SUB, 300_000, true],
    ['a subagent 5 minutes and 1 ms old', SUB, 300_001, false],
  ])('publishes %s only inside its live window', async (_, path, age, shown) => {
    const t = setup();
    await t.change(path, t.files.append(path, line(NOW - age)));
    expect(t.last().map((s) => s.path)).toEqual(shown ? [path] : []);
    expect(t.engine.openFeeds()).toBe(shown ? 1 : 0);
  });

  it('never publishes a transcript without timestamps, and forgets it', async () => {
    const t = setup();
    await t.change(MAIN, t.files.append(MAIN, '{"tokens":1}\n'));
    await t.change(MAIN, t.files.append(MAIN, '{"tokens":1}\n'));
    expect(t.last()).toEqual([]);
    expect(t.files.reads).toEqual([`${MAIN}@0`, `${MAIN}@0`]);
  });

  it('drops a session that went quiet at the next publish, and reads it from 0 when it returns', async () => {
    const t = setup();
    const other = '/h/.claude/projects/app/other.jsonl';
    await t.change(MAIN, t.files.append(MAIN, line(NOW)));
    t.clock.now = NOW + 1_800_001;
    await t.change(other, t.files.append(other, line(t.clock.now)));
    expect(t.last().map((s) => s.path)).toEqual([other]);
    await t.change(MAIN, t.files.append(MAIN, line(t.clock.now)));
    expect(t.files.reads.at(-1)).toBe(`${MAIN}@0`);
    expect(t.last().find((s) => s.path === MAIN)?.summary.turnCount).toBe(2);
  });

  it('lists main sessions latest first, then subagents and SDK sessions, ties in arrival order', async () => {
    const t = setup();
    const p = (id: string) => `/h/.claude/projects/app/${id}.jsonl`;
    const changes: [string, string][] = [
      [SUB, line(NOW - 10)],
      [p('sdk'), line(NOW - 1, 1, 'sdk-py')],
      [p('old'), line(NOW - 50)],
      [p('new'), line(NOW - 5)],
      [p('tie'), line(NOW - 5)],
    ];
    for (const [path, text] of changes) await t.change(path, t.files.append(path, text));
    expect(t.last().map((s) => s.summary.sessionId)).toEqual(['new', 'tie', 'old', 'sdk', 'agent-1']);
  });

  it('re-prices every live session under new models without reading a file', async () => {
    const t = setup();
    await t.change(MAIN, t.files.append(MAIN, line(NOW, 10)));
    await t.change(SUB, t.files.append(SUB, line(NOW, 4)));
    const reads = t.files.reads.length;
    t.tracker.setModels(price(3));
    expect(t.files.reads).toHaveLength(reads);
    expect(t.last().map((s) => [s.summary.estCostUsd, s.isSubagent, s.lastActivityTs])).toEqual([
      [30, false, NOW],
      [12, true, NOW],
    ]);
    await t.change(MAIN, t.files.append(MAIN, line(NOW, 10)));
    expect(t.last()[0].summary.estCostUsd).toBe(60);
  });

  it('goes on with the next change after a failed read', async () => {
    const t = setup();
    const gone = '/h/.claude/projects/app/gone.jsonl';
    const failed = t.change(gone, 10);
    const next = t.change(MAIN, t.files.append(MAIN, line(NOW)));
    await Promise.all([failed, next]);
    expect(t.last().map((s) => s.path)).toEqual([MAIN]);
  });

  it('handles the changes the watch reports one after another, in order', async () => {
    const files = fakeFiles();
    let onChange: (change: { path: string; size: number }) => void = () => {};
    const published: LiveSession[][] = [];
    const tracker = new LiveTracker({
      backend: {
        ...files.backend,
        startWatch: async (callback) => {
          onChange = callback;
        },
      },
      engine: fakeLiveEngine().engine,
      models: price(1),
      config,
      onUpdate: (list) => published.push(list),
      now: () => NOW,
    });
    await tracker.start();
    const first = files.append(MAIN, line(NOW, 1));
    const second = files.append(MAIN, line(NOW, 2));
    onChange({ path: MAIN, size: first });
    onChange({ path: MAIN, size: second });
    await tracker.enqueue({ path: MAIN, size: second });
    expect(files.reads).toEqual([`${MAIN}@0`, `${MAIN}@${second}`, `${MAIN}@${second}`]);
    expect(published.map((list) => list[0].summary.totalTokens)).toEqual([3, 3, 3]);
  });
});
