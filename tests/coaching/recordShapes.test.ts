// The page's record shapes (ui/src/records.ts) against records the C++ wrote: every object's
// keys, in order, are its interface's members, and every value has its member's type. A
// member added, renamed or moved on either side fails here rather than reaching the views.
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { analyze, ownFixtures, wasmFile } from '../engine/nativeTool';
import { MINUTE, NOW, nativeReport, Transcript, writeHistory } from './claudeTranscript';

const RECORDS = fileURLToPath(new URL('../../ui/src/records.ts', import.meta.url));
const program = ts.createProgram([RECORDS], { strict: true, target: ts.ScriptTarget.ES2022, noEmit: true });
const checker = program.getTypeChecker();
const recordTypes = new Map(
  checker
    .getExportsOfModule(checker.getSymbolAtLocation(program.getSourceFile(RECORDS)!)!)
    .map((symbol) => [symbol.name, checker.getDeclaredTypeOfSymbol(symbol)]),
);

/** Where value departs from type, one line per departure; none when it fits. */
function departures(value: unknown, type: ts.Type, at: string): string[] {
  const is = (flags: ts.TypeFlags) => (type.flags & flags) !== 0;
  const expect = (fits: boolean, what: string) => (fits ? [] : [`${at}: expected ${what}, got ${JSON.stringify(value)}`]);
  if (is(ts.TypeFlags.BooleanLike)) return expect(typeof value === 'boolean', 'a boolean');
  if (type.isUnion()) {
    // The value fits when one member fits; otherwise the closest member says why.
    const tries = type.types.map((member) => departures(value, member, at));
    return tries.find((found) => found.length === 0) ?? tries.reduce((a, b) => (b.length < a.length ? b : a));
  }
  if (is(ts.TypeFlags.Null)) return expect(value === null, 'null');
  if (type.isStringLiteral()) return expect(value === type.value, JSON.stringify(type.value));
  if (is(ts.TypeFlags.String)) return expect(typeof value === 'string', 'a text');
  if (is(ts.TypeFlags.Number)) return expect(typeof value === 'number', 'a number');
  if (checker.isArrayType(type)) {
    if (!Array.isArray(value)) return expect(false, 'an array');
    const [element] = checker.getTypeArguments(type as ts.TypeReference);
    return value.flatMap((item, i) => departures(item, element, `${at}[${i}]`));
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return expect(false, 'an object');
  // An optional member may be left out.
  const members = checker
    .getPropertiesOfType(type)
    .filter((member) => (member.flags & ts.SymbolFlags.Optional) === 0 || Object.hasOwn(value, member.name));
  const names = members.map((member) => member.name);
  const keys = Object.keys(value);
  if (keys.join() !== names.join()) return [`${at}: keys ${keys.join()} but the shape has ${names.join()}`];
  return members.flatMap((member) =>
    departures((value as Record<string, unknown>)[member.name], checker.getTypeOfSymbol(member), `${at}.${member.name}`),
  );
}

function expectShape(name: string, value: unknown, listOf = false): void {
  const type = recordTypes.get(name);
  if (type === undefined) throw new Error(`records.ts has no ${name}`);
  const values = listOf ? (value as unknown[]) : [value];
  expect(values.length).toBeGreaterThan(0);
  expect(values.flatMap((one, i) => departures(one, type, `${name}${listOf ? `[${i}]` : ''}`))).toEqual([]);
}

describe('the page reads the records the C++ writes', () => {
  it('in a coached history with every rule set off, and in the live signals', () => {
    const root = mkdtempSync(join(tmpdir(), 'tallywise-shapes-'));
    writeHistory(root);
    const history = JSON.parse(nativeReport('history', root, NOW));
    expect(history.findings.length).toBeGreaterThan(0);
    expectShape('HistoryReport', history);

    const live = new Transcript()
      .turn(NOW - 20 * MINUTE, 0, 40_000)
      .prompt(NOW - 2 * MINUTE, 16_000)
      .reply(NOW - MINUTE, 150_000, 10_000)
      .writeTo(join(root, 'app', 'live.jsonl'));
    expectShape('LiveReport', JSON.parse(nativeReport('live', live, NOW)));
    expectShape('LiveSession', JSON.parse(nativeReport('live-session', live, NOW)));
  });

  it('in parsed transcripts and their turns', () => {
    const file = ownFixtures().find((name) => name.endsWith('session_basic.jsonl'))!;
    const parsed = JSON.parse(analyze('events', [file])[0]);
    expect(new Set(parsed.events.map((event: { kind: string }) => event.kind))).toEqual(
      new Set(['assistant', 'user', 'compaction']),
    );
    expectShape('ParsedTranscript', parsed);
    expectShape('Turn', JSON.parse(analyze('turns', [file])[0]), true);
  });

  it('in what engine.wasm hands the page', async () => {
    const { engine, coaching } = await engineFromBytes(readFileSync(wasmFile()));
    expectShape('ModelPrice', engine.builtInModels(), true);
    expectShape('CoachConfig', engine.coachConfig);
    expectShape('CoachRuleInfo', coaching.rules(), true);

    const root = mkdtempSync(join(tmpdir(), 'tallywise-figures-'));
    writeHistory(root);
    const { sessions, scores } = coaching.historyReport(
      JSON.parse(nativeReport('history', root, NOW)).sessions,
      engine.coachConfig,
      NOW,
    );
    expectShape('HistoryFigures', coaching.historyFigures(sessions, scores, engine.coachConfig, NOW));
  });
});
