// engine.wasm, driven through ui/src/wasm, coaches exactly as the native build does:
// tallywise-analyze's history and live reports are made again by the wasm calls and compared
// as JSON text.
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { HistoryReport, SessionSummary } from '../../ui/src/records';
import type { Coaching } from '../../ui/src/wasm/coaching';
import type { Engine } from '../../ui/src/wasm/engine';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { wasmFile } from '../engine/nativeTool';
import { MINUTE, NOW, nativeReport, Transcript, writeHistory } from './claudeTranscript';

let engine: Engine;
let coaching: Coaching;
beforeAll(async () => {
  ({ engine, coaching } = await engineFromBytes(readFileSync(wasmFile())));
});

// The native report again from wasm, given its sessions newest first with an SDK session
// among them: the report orders them and leaves the SDK one out.
function expectHistoryParity(root: string): void {
  const nativeText = nativeReport('history', root, NOW);
  const { sessions } = JSON.parse(nativeText) as HistoryReport;
  const scanned: SessionSummary[] = [...sessions].reverse();
  if (sessions.length > 0) scanned.splice(1, 0, { ...sessions[0], path: '/sdk.jsonl', entrypoint: 'sdk-py' });
  const report = coaching.historyReport(scanned, engine.coachConfig, NOW);
  expect(JSON.stringify(report)).toBe(nativeText);
  // The sessions are the summaries passed, not copies read back.
  expect(report.sessions.every((s) => scanned.includes(s))).toBe(true);
}

describe('engine.wasm coaches a history as the native build does', () => {
  it('on a history that sets off every rule', () => {
    const root = mkdtempSync(join(tmpdir(), 'tallywise-coaching-'));
    writeHistory(root);
    const native = JSON.parse(nativeReport('history', root, NOW)) as HistoryReport;
    const rules = new Set(native.findings.map((f) => f.ruleId));
    expect(rules).toEqual(new Set(['R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7']));
    expect(native.sessions).toHaveLength(6);
    expectHistoryParity(root);
  });

  // Real transcripts from public repositories, when this machine has them (never copied here).
  const realRoot = fileURLToPath(new URL('../../../shared/fixtures/real', import.meta.url));
  const roots = existsSync(realRoot) ? readdirSync(realRoot).map((name) => join(realRoot, name)) : [];
  it.skipIf(roots.length === 0).each(roots)('on the real projects root %s', (root) => {
    expectHistoryParity(root);
  });
});

describe('engine.wasm gives the live signals of the native build', () => {
  it('on a cooling session whose last prompt was a mega-paste', () => {
    const root = mkdtempSync(join(tmpdir(), 'tallywise-live-'));
    const last = NOW - 250_000;
    const file = new Transcript()
      .turn(last - 10 * MINUTE, 0, 40_000)
      .prompt(last - MINUTE, 15_000)
      .reply(last, 150_000, 10_000)
      .writeTo(join(root, 'app', 'livesess.jsonl'));

    // The file as the live tracker holds it after reading it whole.
    const feed = engine.openTranscript();
    feed.feed(readFileSync(file, 'utf8'));
    const session = feed.liveSession(file, statSync(file).size, engine.builtInModels(), engine.coachConfig, NOW);
    feed.close();
    expect([session.project, session.summary.sessionId, session.summary.mtimeMs]).toEqual(['app', 'livesess', NOW]);
    const report = coaching.liveReport(session, NOW);
    expect(report.temperature).toBe('cooling');
    expect(report.nudges).toHaveLength(3);
    expect(JSON.stringify(report)).toBe(nativeReport('live', file, NOW));
  });
});

describe('the coaching facade', () => {
  it('lists the seven rules in order', () => {
    expect(coaching.rules().map((r) => `${r.id} ${r.name}`)).toEqual([
      'R1 Cache-cold restart',
      'R2 Marathon session',
      'R3 The mega-paste',
      'R4 Never compacts',
      'R5 Cold-cache idling',
      'R6 Kitchen-sink session',
      'R7 No subagent use',
    ]);
  });

  it('prices waste at the opus row, as the native tests do', () => {
    const opus = engine.builtInModels().filter((row) => row.match === 'opus');
    expect(coaching.wasteCostUsd(1_000_000, [])).toBe(5);
    expect(coaching.wasteCostUsd(250_000, [{ ...opus[0], inputPerMTok: 4 }])).toBe(1);
  });

  it('warms up over a made-up history', () => {
    expect(() => coaching.warmUp(NOW)).not.toThrow();
  });

  it('shows a dash for a missing score and rejects a malformed history with its reason', () => {
    expect(coaching.gradeText(null)).toBe('—');
    expect(coaching.gradeText(89)).toBe('B');
    const notAList = JSON.parse('{}') as SessionSummary[];
    expect(() => coaching.historyReport(notAList, engine.coachConfig, NOW)).toThrow(
      'sessions: expected an array',
    );
  });
});
