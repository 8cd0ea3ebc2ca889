// A history whose sessions span several files (subagent transcripts of both layouts, an orphan,
// a file without times): the native history report and engine.wasm's, made from the files'
// summaries as the page holds them, give the same figures, and those are the ones the files
// add up to.
import { existsSync, mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, expect, it } from 'vitest';
import type { HistoryReport, SessionSummary, TranscriptInfo, UsageWindows } from '../../ui/src/records';
import { callSource, type Coaching } from '../../ui/src/wasm/coaching';
import type { Engine } from '../../ui/src/wasm/engine';
import { engineFromBytes } from '../../ui/src/wasm/loadEngine';
import { analyze, wasmFile } from '../engine/nativeTool';
import { SUBAGENT_HISTORY, writeSubagentHistory } from '../e2e/subagentHistory.mjs';
import { MINUTE, NOW, nativeReport } from './claudeTranscript';

let engine: Engine;
let coaching: Coaching;
beforeAll(async () => {
  ({ engine, coaching } = await engineFromBytes(readFileSync(wasmFile())));
});

/** Every transcript below `root`, as the host lists it. */
function listing(root: string, folder = root): TranscriptInfo[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return listing(root, path);
    const status = statSync(path, { bigint: true });
    return [{
      path,
      project: relative(root, path).split(sep)[0],
      sessionId: entry.name.replace(/\.jsonl$/, ''),
      size: Number(status.size),
      mtimeMs: Number(status.mtimeNs / 1_000_000n),
    }];
  });
}

/**
 * engine.wasm's coached history of the files' own summaries (the host's, each under its listing
 * entry), as the page makes it, against the native one.
 */
function expectFoldingParity(root: string, nativeText: string): void {
  const summaries: SessionSummary[] = listing(root).map((entry) => {
    const own = JSON.parse(analyze('summary', [entry.path])[0]) as SessionSummary;
    return { ...own, project: entry.project, sessionId: entry.sessionId, fileSize: entry.size, mtimeMs: entry.mtimeMs };
  });
  expect(JSON.stringify(coaching.historyReport(summaries, engine.coachConfig, NOW))).toBe(nativeText);
  expectWindowsParity(root, summaries);
}

/**
 * engine.wasm's usage windows of the summaries against the native ones, at NOW and ten minutes
 * after the last call, when a window is current.
 */
function expectWindowsParity(root: string, summaries: readonly SessionSummary[]): void {
  const { windows } = JSON.parse(nativeReport('windows', root, NOW)) as UsageWindows;
  const lastCall = windows.at(-1)?.lastCallMs ?? NOW;
  for (const now of [NOW, lastCall + 10 * MINUTE]) {
    const { usage } = coaching.usageReport(summaries.map(callSource), engine.builtInModels(), { window: null, week: null }, now);
    expect(JSON.stringify(usage)).toBe(nativeReport('windows', root, now));
  }
}

it('folds subagent transcripts into their sessions and prices each call at its model, natively and in engine.wasm', () => {
  const root = mkdtempSync(join(tmpdir(), 'tallywise-subagents-'));
  writeSubagentHistory(root, NOW);
  const nativeText = nativeReport('history', root, NOW);
  const native = JSON.parse(nativeText) as HistoryReport;

  const { main, old, orphan, undated } = SUBAGENT_HISTORY;
  const expected = [old, main, orphan, undated];
  expect(native.sessions.map((s) => s.sessionId)).toEqual(expected.map((s) => s.sessionId));
  native.sessions.forEach((session, i) => {
    const { estCostUsd, ...figures } = expected[i];
    expect(session).toMatchObject(figures);
    expect(session.estCostUsd).toBeCloseTo(estCostUsd, 12);
  });
  // The sessions' only subagent work is in subagent transcripts: R7 sees it there.
  expect(native.findings.map((f) => f.ruleId)).not.toContain('R7');
  expect(native.weekTotals.thisWeekTokens).toBe(main.totalTokens + orphan.totalTokens);
  expect(native.weekTotals.lastWeekTokens).toBe(old.totalTokens);

  expectFoldingParity(root, nativeText);
  // The windows count every timed call, subagents' included, once; the undated file has none.
  const { windows } = JSON.parse(nativeReport('windows', root, NOW)) as UsageWindows;
  expect(windows.reduce((sum, w) => sum + w.totalTokens, 0)).toBe(old.totalTokens + main.totalTokens + orphan.totalTokens);
});

// Real transcripts from public repositories, when this machine has them (never copied here).
const realRoot = fileURLToPath(new URL('../../../shared/fixtures/real', import.meta.url));
const realRoots = existsSync(realRoot) ? readdirSync(realRoot).map((name) => join(realRoot, name)) : [];
it.skipIf(realRoots.length === 0).each(realRoots)('folds the same way natively and in engine.wasm on the real projects root %s', (root) => {
  expectFoldingParity(root, nativeReport('history', root, NOW));
});
