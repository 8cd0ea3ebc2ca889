// tallywise-analyze's command line: one line per summarised file, and every misuse answered by
// one line on stderr and exit status 2.
import { spawnSync } from 'node:child_process';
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
});
