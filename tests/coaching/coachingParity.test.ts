// engine.wasm, driven through ui/src/engine.ts, coaches exactly as the native build does:
// tallywise-analyze's history and live reports are rebuilt from the wasm calls and compared
// as JSON text.
import { execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, parse } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { engineFromBytes, type Engine, type Finding, type LiveSession } from '../../ui/src/engine';
import type { SessionSummary, TranscriptInfo } from '../../ui/src/records';
import { analyzeTool, wasmFile } from '../engine/nativeTool';

const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;
// 2026-03-10T17:00:00Z: the 30 days before it span New York's switch to summer time.
const NOW = Date.UTC(2026, 2, 10, 17);

let engine: Engine;
beforeAll(async () => {
  engine = await engineFromBytes(readFileSync(wasmFile()));
});

interface HistoryReport {
  sessions: SessionSummary[];
  findings: Finding[];
  hygiene: number | null;
  scores: { path: string; score: number | null; grade: string }[];
  weekTotals: unknown;
  weekChange: string;
  daily: unknown;
}

function nativeReport(mode: 'history' | 'live', target: string, now: number): string {
  return execFileSync(analyzeTool(), [mode, '--now', String(now), target], { encoding: 'utf8' }).trim();
}

/** Writes one transcript in Claude Code's shape, a line per call. */
class Transcript {
  private readonly lines: string[] = [];
  private calls = 0;

  constructor(private readonly entrypoint = 'cli') {}

  prompt(ts: number, length = 20): this {
    this.lines.push(
      JSON.stringify({
        type: 'user',
        entrypoint: this.entrypoint,
        timestamp: new Date(ts).toISOString(),
        message: { role: 'user', content: 'x'.repeat(length) },
      }),
    );
    return this;
  }

  reply(ts: number, cacheRead: number, cacheWrite: number): this {
    this.calls++;
    this.lines.push(
      JSON.stringify({
        type: 'assistant',
        timestamp: new Date(ts).toISOString(),
        message: {
          id: `msg_${this.calls}`,
          model: 'claude-sonnet-4-5-20250929',
          usage: {
            input_tokens: 100,
            output_tokens: 50,
            cache_read_input_tokens: cacheRead,
            cache_creation_input_tokens: cacheWrite,
            cache_creation: { ephemeral_5m_input_tokens: cacheWrite },
          },
        },
      }),
    );
    return this;
  }

  /** A prompt and its reply a minute later. */
  turn(ts: number, cacheRead: number, cacheWrite: number, promptLength = 20): this {
    return this.prompt(ts, promptLength).reply(ts + MINUTE, cacheRead, cacheWrite);
  }

  writeTo(file: string): string {
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, this.lines.join('\n') + '\n');
    return file;
  }
}

/** A history that sets off every rule: restarts, marathons, pastes, idling, a kitchen sink. */
function writeHistory(root: string): void {
  const day = NOW - 3 * DAY;
  new Transcript().turn(day, 0, 30_000).writeTo(join(root, 'app', 'restart-a.jsonl'));
  new Transcript().turn(day + 10 * MINUTE, 0, 25_000).writeTo(join(root, 'app', 'restart-b.jsonl'));

  // 16 turns, 9 of them past 70% of the 200k window, and one idle gap of 8 minutes.
  const marathon = new Transcript();
  for (let i = 0; i < 16; i++) {
    const start = day + 2 * 60 * MINUTE + i * 3 * MINUTE + (i >= 10 ? 8 * MINUTE : 0);
    marathon.turn(start, i < 9 ? 150_000 : 50_000, i === 10 ? 30_000 : 1_000);
  }
  marathon.writeTo(join(root, 'lib', 'marathon.jsonl'));

  new Transcript().turn(day + DAY, 0, 2_000, 16_000).turn(day + DAY + 2 * MINUTE, 2_000, 100)
    .writeTo(join(root, 'lib', 'paste.jsonl'));

  // 41 turns six minutes apart: a four-hour kitchen sink.
  const sink = new Transcript();
  for (let i = 0; i < 41; i++) sink.turn(NOW - 10 * DAY + i * 6 * MINUTE, 1_000, 1_000);
  sink.writeTo(join(root, 'ops', 'sink.jsonl'));

  // Last week's big session: past two million tokens, never a subagent.
  new Transcript().turn(NOW - 9 * DAY, 2_000_000, 5_000).writeTo(join(root, 'ops', 'bulk.jsonl'));
  new Transcript('sdk-py').turn(day, 0, 50_000).writeTo(join(root, 'ops', 'script.jsonl'));
}

function expectHistoryParity(root: string): void {
  const native = JSON.parse(nativeReport('history', root, NOW)) as HistoryReport;
  const { sessions } = native;
  const config = engine.coachConfig;
  const coaching = engine.coaching;

  expect(JSON.stringify(coaching.collectFindings(sessions, config))).toBe(JSON.stringify(native.findings));
  const scores = coaching.sessionScores(sessions, config);
  const graded = sessions.map((s, i) => {
    return { path: s.path, score: scores[i], grade: coaching.gradeText(scores[i]) };
  });
  expect(JSON.stringify(graded)).toBe(JSON.stringify(native.scores));
  expect(coaching.hygieneScore(sessions, config, NOW)).toBe(native.hygiene);
  const totals = coaching.weekTotals(sessions, NOW);
  expect(JSON.stringify(totals)).toBe(JSON.stringify(native.weekTotals));
  expect(coaching.weekChangeText(totals)).toBe(native.weekChange);
  expect(JSON.stringify(coaching.dailyUsage(sessions, NOW))).toBe(JSON.stringify(native.daily));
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

    // The file as the live tracker holds it: summarised with the clock's time as its mtime.
    const content = readFileSync(file, 'utf8');
    const entry: TranscriptInfo = {
      path: file,
      project: basename(dirname(file)),
      sessionId: parse(file).name,
      size: statSync(file).size,
      mtimeMs: NOW,
    };
    const session: LiveSession = {
      path: file,
      project: entry.project,
      isSubagent: false,
      turns: engine.assembleTurns(content),
      summary: engine.summarize(content, entry, engine.builtInModels(), engine.coachConfig),
      lastActivityTs: Math.max(0, ...engine.parseTranscript(content).events.map((e) => e.ts)),
    };
    const report = engine.coaching.liveReport(session, NOW);
    expect(report.temperature).toBe('cooling');
    expect(report.nudges).toHaveLength(3);
    expect(JSON.stringify(report)).toBe(nativeReport('live', file, NOW));
  });
});

describe('engine.ts coaching', () => {
  it('lists the seven rules in order', () => {
    expect(engine.coaching.rules().map((r) => `${r.id} ${r.name}`)).toEqual([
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
    expect(engine.coaching.wasteCostUsd(1_000_000, [])).toBe(5);
    expect(engine.coaching.wasteCostUsd(250_000, [{ ...opus[0], inputPerMTok: 4 }])).toBe(1);
  });

  it('shows a dash for a missing score and rejects a malformed history with its reason', () => {
    expect(engine.coaching.gradeText(null)).toBe('—');
    expect(engine.coaching.gradeText(89)).toBe('B');
    const notAList = JSON.parse('{}') as SessionSummary[];
    expect(() => engine.coaching.collectFindings(notAList, engine.coachConfig)).toThrow(
      'sessions: expected an array',
    );
  });
});
