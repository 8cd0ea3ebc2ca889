// engine.wasm, driven through ui/src/wasm, gives byte for byte the records of the native
// build on the same transcripts, whole or fed in pieces.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import type { SessionSummary, TranscriptInfo } from '../../ui/src/records';
import type { Engine } from '../../ui/src/wasm/engine';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { analyze, ownFixtures, realFixtures, wasmFile } from './nativeTool';

let engine: Engine;
beforeAll(async () => {
  ({ engine } = await engineFromBytes(readFileSync(wasmFile())));
});

// The listing entry tallywise-analyze built for a file named on its command line, as its
// summary tells it.
function entryFor(file: string): TranscriptInfo {
  const summary = JSON.parse(analyze('summary', [file])[0]) as SessionSummary;
  return {
    path: summary.path,
    project: summary.project,
    sessionId: summary.sessionId,
    size: summary.fileSize,
    mtimeMs: summary.mtimeMs,
  };
}

function summaryOf(content: string, file: string): string {
  return JSON.stringify(engine.summarize(content, entryFor(file), engine.builtInModels(), engine.coachConfig));
}

function expectParity(file: string): void {
  const content = readFileSync(file, 'utf8');
  expect(JSON.stringify(engine.parseTranscript(content))).toBe(analyze('events', [file])[0]);
  expect(JSON.stringify(engine.assembleTurns(content))).toBe(analyze('turns', [file])[0]);
  expect(summaryOf(content, file)).toBe(analyze('summary', [file])[0]);
}

describe('engine.wasm gives the native records', () => {
  it.each(ownFixtures())('on our fixture %s', (file) => expectParity(file));

  const real = realFixtures();
  it.skipIf(real.length === 0).each(real)('on the real transcript %s', (file) => expectParity(file));

  it('when the text is fed line by line', () => {
    const file = ownFixtures()[0];
    const feed = engine.openTranscript();
    try {
      for (const line of readFileSync(file, 'utf8').split(/(?<=\n)/)) feed.feed(line);
      const summary = feed.summarize(entryFor(file), engine.builtInModels(), engine.coachConfig);
      expect(JSON.stringify(summary)).toBe(analyze('summary', [file])[0]);
    } finally {
      feed.close();
    }
  });

  it('on a text longer than one piece of the bridge', () => {
    const one = ownFixtures().map((f) => readFileSync(f, 'utf8')).join('\n');
    const file = join(mkdtempSync(join(tmpdir(), 'tallywise-parity-')), 'long.jsonl');
    writeFileSync(file, Array.from({ length: 250 }, () => one).join('\n'));
    expect(summaryOf(readFileSync(file, 'utf8'), file)).toBe(analyze('summary', [file])[0]);
  });
});

describe('the engine facade', () => {
  it('hands out the catalog and thresholds as the native records', () => {
    expect(engine.builtInModels()).toHaveLength(34);
    expect(engine.coachConfig.megaPasteChars).toBe(15000);
  });

  it('writes the analysis key compactly, models before config', () => {
    const models = engine.builtInModels().slice(0, 1);
    expect(engine.analysisKey(models, engine.coachConfig)).toBe(
      JSON.stringify({ models, config: engine.coachConfig }),
    );
  });

  it('rejects a model list that is not a list with its error text', () => {
    const feed = engine.openTranscript();
    try {
      expect(() => feed.summarize(entryFor(ownFixtures()[0]), JSON.parse('{}'), engine.coachConfig)).toThrow(
        'model list: expected an array',
      );
    } finally {
      feed.close();
    }
  });
});
