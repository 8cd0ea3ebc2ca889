// engine.wasm, driven through ui/src/wasm, coaches exactly as the native build does:
// tallywise-analyze's history and live reports are made again by the wasm calls and compared
// as JSON text.
import { existsSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { HistoryReport, LiveSession, SessionSummary } from '../../ui/src/records';
import { Bridge } from '../../ui/src/wasm/bridge';
import type { Coaching } from '../../ui/src/wasm/coaching';
import type { Engine } from '../../ui/src/wasm/engine';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { wasmFile } from '../engine/nativeTool';
import { DAY, MINUTE, NOW, nativeReport, Transcript, writeHistory } from './claudeTranscript';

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
  expectFiguresParity(scanned);
}

// Clocks a kept report meets later: the same moment, hours and weeks on, and one set back.
const LATER = [0, 11 * 60 * MINUTE, 6 * DAY, 8 * DAY, 40 * DAY, -2 * DAY];

/** A report's figures made again at other nows from its sessions and scores equal the report's own. */
function expectFiguresParity(summaries: readonly SessionSummary[]): void {
  const { sessions, scores } = coaching.historyReport(summaries, engine.coachConfig, NOW);
  for (const later of LATER) {
    const { hygiene, weekTotals, weekChange, daily } = coaching.historyReport(summaries, engine.coachConfig, NOW + later);
    expect(coaching.historyFigures(sessions, scores, engine.coachConfig, NOW + later)).toEqual({
      hygiene,
      weekTotals,
      weekChange,
      daily,
    });
  }
}

/** Made-up summaries on a base one: ends spread over two months around NOW, scores of every kind. */
function generatedSummaries(base: SessionSummary, count: number): SessionSummary[] {
  return Array.from({ length: count }, (_, i) => {
    const endTs = i % 17 === 0 ? 0 : NOW - (i * 7919 * MINUTE) % (60 * DAY) + 3 * DAY;
    return {
      ...base,
      path: `/generated/${i}.jsonl`,
      sessionId: `generated-${i}`,
      project: `p${i % 5}`,
      startTs: endTs - (i % 9) * 40 * MINUTE,
      endTs,
      durationMs: (i % 9) * 40 * MINUTE,
      turnCount: i % 50,
      turnsOverThreshold: (i * 3) % Math.max(1, i % 50),
      megaPasteCount: i % 6,
      coldGapCount: i % 7,
      totalTokens: i * 1234.5 + 0.1,
      estCostUsd: i * 0.013 + 0.001,
    };
  });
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
    expectFiguresParity(generatedSummaries(native.sessions[0], 300));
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

    // The file as the host's live list carries it after reading it whole.
    const session = JSON.parse(nativeReport('live-session', file, NOW)) as LiveSession;
    expect([session.project, session.summary.sessionId, session.summary.mtimeMs, session.turns.length]).toEqual([
      'app',
      'livesess',
      NOW,
      1,
    ]);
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

  it('answers malformed figures with their reason, as an error and not a trap', async () => {
    const bridge = new Bridge(await WebAssembly.compile(readFileSync(wasmFile())));
    const config = JSON.stringify(engine.coachConfig);
    expect(() => bridge.callText('tw_history_figures', [NOW], [new Float64Array(5), config])).toThrow(
      'figures: not a whole number of sessions',
    );
    expect(() => bridge.callText('tw_history_figures', [NOW], [new Float64Array(4), '['])).toThrow('coach config: not valid JSON');
    expect(bridge.generation).toBe(1);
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
