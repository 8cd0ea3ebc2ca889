// engine.wasm, driven through ui/src/engine.ts, gives byte for byte the records of the native
// build on the same transcripts, whole or fed in pieces.
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, parse, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { engineFromBytes, type Engine } from '../../ui/src/engine';
import type { TranscriptInfo } from '../../ui/src/records';
import { analyze, ownFixtures, realFixtures, wasmFile } from './nativeTool';

let engine: Engine;
beforeAll(async () => {
  engine = await engineFromBytes(readFileSync(wasmFile()));
});

// The listing entry tallywise-analyze builds for a file named on its command line.
function entryFor(file: string): TranscriptInfo {
  const status = statSync(file, { bigint: true });
  return {
    path: file,
    project: basename(dirname(resolve(file))),
    sessionId: parse(file).name,
    size: Number(status.size),
    mtimeMs: Number(status.mtimeNs / 1_000_000n),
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

  it('on a text longer than one piece of engine.ts', () => {
    const one = ownFixtures().map((f) => readFileSync(f, 'utf8')).join('\n');
    const file = join(mkdtempSync(join(tmpdir(), 'tallywise-parity-')), 'long.jsonl');
    writeFileSync(file, Array.from({ length: 250 }, () => one).join('\n'));
    expect(summaryOf(readFileSync(file, 'utf8'), file)).toBe(analyze('summary', [file])[0]);
  });
});

describe('engine.ts', () => {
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

  it('tells SDK sessions by their entrypoint', () => {
    const summary = JSON.parse(analyze('summary', [ownFixtures()[0]])[0]) as Parameters<Engine['isSdkSession']>[0];
    expect(engine.isSdkSession({ ...summary, entrypoint: 'sdk-py' })).toBe(true);
    expect(engine.isSdkSession({ ...summary, entrypoint: null })).toBe(false);
    expect(engine.isSdkSession({ ...summary, entrypoint: 'cli' })).toBe(false);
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
