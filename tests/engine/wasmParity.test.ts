// engine.wasm, driven through ui/src/wasm over read_from's text, gives byte for byte the
// records of the native build reading the same files where they lie, whole or fed in pieces.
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

// The file's text as read_from hands it to the page: ill-formed bytes replaced, a byte-order
// mark kept.
function readFromText(file: string): string {
  return new TextDecoder('utf-8', { ignoreBOM: true }).decode(readFileSync(file));
}

function expectParity(file: string): void {
  const content = readFromText(file);
  expect(JSON.stringify(engine.parseTranscript(content))).toBe(analyze('events', [file])[0]);
  expect(JSON.stringify(engine.assembleTurns(content))).toBe(analyze('turns', [file])[0]);
  expect(summaryOf(content, file)).toBe(analyze('summary', [file])[0]);
}

describe('engine.wasm gives the native records', () => {
  it.each(ownFixtures())('on our fixture %s', (file) => expectParity(file));

  const real = realFixtures();
  it.skipIf(real.length === 0).each(real)('on the real transcript %s', (file) => expectParity(file));

  const basic = readFileSync(ownFixtures().find((f) => f.endsWith('session_basic.jsonl'))!);
  const bytes = (text: string) => Buffer.from(text, 'latin1');
  const edgeCases: [string, Buffer][] = [
    ['a byte-order mark', Buffer.concat([bytes('\xEF\xBB\xBF'), basic])],
    ['CRLF line ends', Buffer.from(basic.toString('utf8').replaceAll('\n', '\r\n'))],
    ['a last line without a line feed', basic.subarray(0, basic.length - 1)],
    ['invalid UTF-8 inside a prompt', Buffer.from(basic.toString('latin1').replace('keep the column', 'keep \xC3\x28\xFF\xE2\x82 the'), 'latin1')],
    ['a character cut at the end', Buffer.concat([basic, bytes('\xE2\x82')])],
  ];
  const edgeFolder = mkdtempSync(join(tmpdir(), 'tallywise-bytes-'));
  it.each(edgeCases)('on a transcript with %s', (name, content) => {
    const file = join(edgeFolder, `${name.replaceAll(' ', '-')}.jsonl`);
    writeFileSync(file, content);
    expectParity(file);
  });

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

  // About 11 MB: several pieces of the bridge and more than one native piece.
  it('on a text longer than one piece of the bridge and of the native reader', () => {
    const one = ownFixtures().map((f) => readFileSync(f, 'utf8')).join('\n');
    const file = join(mkdtempSync(join(tmpdir(), 'tallywise-parity-')), 'long.jsonl');
    writeFileSync(file, Array.from({ length: 500 }, () => one).join('\n'));
    expect(summaryOf(readFromText(file), file)).toBe(analyze('summary', [file])[0]);
  });
});

describe('the engine facade', () => {
  it('hands out the catalog and thresholds as the native records', () => {
    expect(engine.builtInModels()).toHaveLength(34);
    expect(engine.coachConfig.megaPasteChars).toBe(15000);
  });

  it('writes the analysis key compactly: the summary version, then models, then config', () => {
    const models = engine.builtInModels().slice(0, 1);
    const key = engine.analysisKey(models, engine.coachConfig);
    const { summaryVersion } = JSON.parse(key) as { summaryVersion: unknown };
    expect(Number.isInteger(summaryVersion)).toBe(true);
    expect(key).toBe(JSON.stringify({ summaryVersion, models, config: engine.coachConfig }));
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
