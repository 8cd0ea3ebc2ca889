// The native parser against the JSON.parse oracle, line for line: the same lines valid, the
// same members read, the same lengths, counters and timestamps.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { analyze, ownFixtures, realFixtures } from './nativeTool';
import { referenceParse } from './referenceParser';
import { fixedTrickyLines, mutatedLines } from './trickyLines';

// Compared as JSON text: the native tool writes exactly what JSON.stringify writes.
function expectSameParse(file: string): void {
  const text = readFileSync(file, 'utf8');
  expect(analyze('events', [file])[0], text.slice(0, 200)).toBe(JSON.stringify(referenceParse(text)));
}

function writeLines(lines: readonly string[]): string {
  const file = join(mkdtempSync(join(tmpdir(), 'tallywise-lines-')), 'lines.jsonl');
  writeFileSync(file, lines.join('\n'));
  return file;
}

// All lines in one run; on a mismatch, line by line, so the failure names the first bad line.
function expectSameLines(lines: readonly string[]): void {
  const file = writeLines(lines);
  const text = readFileSync(file, 'utf8');
  if (analyze('events', [file])[0] === JSON.stringify(referenceParse(text))) return;
  for (const line of lines) expectSameParse(writeLines([line]));
}

describe('native parser matches JSON.parse', () => {
  it.each(ownFixtures())('on our fixture %s', (file) => expectSameParse(file));

  it('on edge-case lines', () => expectSameLines(fixedTrickyLines()));

  it('on seeded random edits of fixture lines', () => {
    const source = ownFixtures().flatMap((f) => readFileSync(f, 'utf8').split('\n'));
    expectSameLines(mutatedLines(source, 4000, 20251215));
  });

  const real = realFixtures();
  it.skipIf(real.length === 0).each(real)('on the real transcript %s', (file) => expectSameParse(file));
});
