// node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS=5]
// The coached history the page makes after every scan (coaching.historyReport through
// ui/src/wasm, as the page calls it) over the summaries in SUMMARIES, one JSON record per line
// as `tallywise-analyze summary` prints them. A page meets the first calls of a fresh engine,
// which run before the JavaScript engine has optimised the module, so each of RUNS fresh
// processes times its first call and then ten more (their median). Printed: the best of the
// processes, for the whole call and for the export inside it (the rest is the JSON of the
// inputs and of the answer), in wall-clock time and in the process's CPU time, which includes
// the JavaScript engine's compiling on other threads.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { importPageWasm, root } from './page_wasm.mjs';

const LATER_CALLS = 10;

const [file, wasm = join(root, 'build/wasm/engine.wasm'), runs = '5', child] = process.argv.slice(2);
if (file === undefined) {
  console.error('usage: node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS]');
  process.exit(2);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure() {
  const summaries = readFileSync(file, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  const now = Math.max(...summaries.map((s) => s.endTs));
  // The export's share of each call, and the sizes of what crosses.
  const { Bridge } = await importPageWasm('bridge');
  const callText = Bridge.prototype.callText;
  const exported = { ms: 0, inBytes: 0, outBytes: 0 };
  Bridge.prototype.callText = function (name, leading, inputs) {
    const start = performance.now();
    const text = callText.call(this, name, leading, inputs);
    if (name === 'tw_history_report') {
      Object.assign(exported, { ms: performance.now() - start, inBytes: inputs[0].length, outBytes: text.length });
    }
    return text;
  };
  const { engineFromBytes } = await importPageWasm('loadEngine');
  const { engine, coaching } = await engineFromBytes(readFileSync(wasm));
  const config = engine.coachConfig;
  const calls = [];
  for (let i = 0; i <= LATER_CALLS; i++) {
    const cpu = process.cpuUsage();
    const start = performance.now();
    coaching.historyReport(summaries, config, now);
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

if (child === 'child') {
  process.stdout.write(JSON.stringify(await measure()));
} else {
  const self = fileURLToPath(import.meta.url);
  const results = [];
  for (let i = 0; i < Number(runs); i++) {
    results.push(JSON.parse(execFileSync(process.execPath, [self, file, wasm, runs, 'child'], { encoding: 'utf8' })));
  }
  const m = (pick) => Math.min(...results.map(pick)).toFixed(1);
  const r = results[0];
  console.log(
    `historyReport over ${r.sessions} summaries (${(r.inBytes / 1e6).toFixed(2)} MB in, ` +
      `${(r.outBytes / 1e6).toFixed(2)} MB out), best of ${results.length} processes:`,
  );
  for (const [label, key] of [['first call ', 'first'], ['later calls', 'later']]) {
    console.log(
      `  ${label}  ${m((x) => x[key].wall)} ms, export ${m((x) => x[key].exportMs)} ms (CPU ${m((x) => x[key].cpu)} ms)`,
    );
  }
}
