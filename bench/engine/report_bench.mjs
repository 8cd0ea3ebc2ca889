// node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS=5]
// The coached history the page makes after every scan (coaching.historyReport through
// ui/src/wasm, as the page calls it) over the summaries in SUMMARIES, one JSON record per line
// as `tallywise-analyze summary` prints them; and its clock-dependent figures made again from
// that report's sessions and scores (coaching.historyFigures), as a page that kept the report
// calls it on a warm start. A page meets the first calls of a fresh engine, which run before
// the JavaScript engine has optimised the module, so each of RUNS fresh processes per call
// times its first call and then ten more (their median). Printed: the best of the processes,
// for the whole call and for the export inside it (the rest is the JSON of the inputs and of
// the answer), in wall-clock time and in the process's CPU time, which includes the
// JavaScript engine's compiling on other threads.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { importPageWasm, root } from './page_wasm.mjs';

const LATER_CALLS = 10;
// A warm start comes hours after the report was kept: the figures are asked at a later now.
const FIGURES_LATER_MS = 5 * 3_600_000;

const [file, wasm = join(root, 'build/wasm/engine.wasm'), runs = '5', child, input] = process.argv.slice(2);
if (file === undefined) {
  console.error('usage: node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS]');
  process.exit(2);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const EXPORTS = { report: 'tw_history_report', figures: 'tw_history_figures' };

function readSummaries() {
  const summaries = readFileSync(file, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  return { summaries, now: Math.max(...summaries.map((s) => s.endTs)) };
}

// kind 'report' calls historyReport over the summaries; kind 'figures' calls historyFigures over
// the sessions and scores in the file `kept` (a report the parent made, so that this process's
// engine is as fresh as a warm start's).
async function measure(kind, kept) {
  const { summaries, now } = readSummaries();
  // The export's share of each call, and the sizes of what crosses.
  const { Bridge } = await importPageWasm('bridge');
  const callText = Bridge.prototype.callText;
  const exported = { ms: 0, inBytes: 0, outBytes: 0 };
  Bridge.prototype.callText = function (name, leading, inputs) {
    const start = performance.now();
    const text = callText.call(this, name, leading, inputs);
    if (name === EXPORTS[kind]) {
      Object.assign(exported, { ms: performance.now() - start, inBytes: inputs[0].length, outBytes: text.length });
    }
    return text;
  };
  const { engineFromBytes } = await importPageWasm('loadEngine');
  const { engine, coaching } = await engineFromBytes(readFileSync(wasm));
  const config = engine.coachConfig;
  const { sessions, scores } = kind === 'figures' ? JSON.parse(readFileSync(kept, 'utf8')) : {};
  const call =
    kind === 'report'
      ? () => coaching.historyReport(summaries, config, now)
      : () => coaching.historyFigures(sessions, scores, config, now + FIGURES_LATER_MS);
  const calls = [];
  for (let i = 0; i <= LATER_CALLS; i++) {
    const cpu = process.cpuUsage();
    const start = performance.now();
    call();
    const wall = performance.now() - start;
    const used = process.cpuUsage(cpu);
    calls.push({ wall, cpu: (used.user + used.system) / 1000, exportMs: exported.ms });
  }
  const later = calls.slice(1);
  return {
    sessions: summaries.length,
    inBytes: exported.inBytes,
    outBytes: exported.outBytes,
    first: calls[0],
    later: Object.fromEntries(['wall', 'cpu', 'exportMs'].map((k) => [k, median(later.map((c) => c[k]))])),
  };
}

// The report's sessions and scores, written for the figures' processes.
async function keptReport() {
  const { summaries, now } = readSummaries();
  const { engineFromBytes } = await importPageWasm('loadEngine');
  const { engine, coaching } = await engineFromBytes(readFileSync(wasm));
  const { sessions, scores } = coaching.historyReport(summaries, engine.coachConfig, now);
  const kept = join(mkdtempSync(join(tmpdir(), 'tallywise-report-bench-')), 'kept.json');
  writeFileSync(kept, JSON.stringify({ sessions, scores }));
  return kept;
}

if (child !== undefined) {
  process.stdout.write(JSON.stringify(await measure(child, input)));
} else {
  const self = fileURLToPath(import.meta.url);
  const kept = await keptReport();
  for (const [kind, label] of [
    ['report', 'historyReport'],
    ['figures', 'historyFigures'],
  ]) {
    const results = [];
    for (let i = 0; i < Number(runs); i++) {
      const args = [self, file, wasm, runs, kind, kept];
      results.push(JSON.parse(execFileSync(process.execPath, args, { encoding: 'utf8' })));
    }
    const m = (pick) => Math.min(...results.map(pick)).toFixed(1);
    const r = results[0];
    console.log(
      `${label} over ${r.sessions} summaries (${(r.inBytes / 1e6).toFixed(2)} MB in, ` +
        `${(r.outBytes / 1e6).toFixed(2)} MB out), best of ${results.length} processes:`,
    );
    for (const [when, key] of [['first call ', 'first'], ['later calls', 'later']]) {
      console.log(
        `  ${when}  ${m((x) => x[key].wall)} ms, export ${m((x) => x[key].exportMs)} ms (CPU ${m((x) => x[key].cpu)} ms)`,
      );
    }
  }
}
