// tallywise-analyze's command line: one line per summarised file, every misuse and every file it
// cannot read answered by one line on stderr, and exit status 2 when anything failed.
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { analyze, analyzeTool, ownFixtures } from './nativeTool';

describe('tallywise-analyze', () => {
  it('prints one summary per file, in argument order', () => {
    const files = ownFixtures();
    const lines = analyze('summary', files);
    expect(lines.map((line) => (JSON.parse(line) as { path: string }).path)).toEqual(files);
  });

  const file = ownFixtures()[0];
  // 100 GB of zeros that take no disk space: no line ever ends, so nothing may hold it whole.
  const sparseDir = mkdtempSync(join(tmpdir(), 'tallywise-sparse-'));
  const sparse = join(sparseDir, 'sparse.jsonl');
  const fd = openSync(sparse, 'w');
  ftruncateSync(fd, 100e9);
  closeSync(fd);
  afterAll(() => rmSync(sparseDir, { recursive: true }));
  const fifo = join(sparseDir, 'fifo.jsonl');
  execFileSync('mkfifo', [fifo]);
  it.each([
    ['no mode', []],
    ['an unknown mode', ['tally', file]],
    ['summary without files', ['summary']],
    ['turns of two files', ['turns', file, file]],
    ['an unreadable file', ['events', '/nonexistent/x.jsonl']],
    ['a folder', ['summary', '/']],
    ['a device', ['summary', '/dev/zero']],
    ['a sparse 100 GB file', ['summary', sparse]],
    ['the events of a sparse 100 GB file', ['events', sparse]],
  ])('refuses %s', (_name, args) => {
    const run = spawnSync(analyzeTool(), args, { encoding: 'utf8' });
    expect(run.status).toBe(2);
    expect(run.stdout).toBe('');
    expect(run.stderr.trimEnd().split('\n')).toHaveLength(1);
  });

  // One bad file among good ones must cost only itself, wherever it stands.
  it.each([
    ['a FIFO', fifo, 'not a regular file'],
    ['a sparse 100 GB file', sparse, 'a line longer than 64 MiB'],
    ['a device', '/dev/zero', 'not a regular file'],
    ['a missing file', join(sparseDir, 'missing.jsonl'), 'No such file or directory'],
    ['a folder', sparseDir, 'Is a directory'],
  ])('summarises the good files around %s and names it', (_name, bad, reason) => {
    const [first, second] = ownFixtures();
    const run = spawnSync(analyzeTool(), ['summary', first, bad, second], { encoding: 'utf8' });
    expect(run.status).toBe(2);
    const printed = run.stdout.split('\n').filter((line) => line !== '');
    expect(printed.map((line) => (JSON.parse(line) as { path: string }).path)).toEqual([first, second]);
    // The system's wording of an error may carry more (its number, say) after the reason.
    expect(run.stderr.trimEnd().split('\n')).toEqual([expect.stringContaining(`tallywise-analyze: ${bad}: ${reason}`)]);
  });
});
