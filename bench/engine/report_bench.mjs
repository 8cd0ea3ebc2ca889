// node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS=5]
// The coached history the page makes after every scan (coaching.historyReport through
// ui/src/wasm, as the page calls it) over the summaries in SUMMARIES, one JSON record per line
// as `tallywise-analyze summary` prints them. A page meets the first call of a fresh engine,
// run in the JavaScript engine's lowest tiers, so each of RUNS fresh processes times its first
// call and then ten more; the medians over the processes are printed as wall-clock and CPU
// time (CPU time suffers less from other work on a shared machine), with the steady calls
// split into the three steps: the inputs to JSON, the export, its answer from JSON.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { importPageWasm, root } from './page_wasm.mjs';

const STEADY_CALLS = 10;

const [file, wasm = join(root, 'build/wasm/engine.wasm'), runs = '5', child] = process.argv.slice(2);
if (file === undefined) {
  console.error('usage: node bench/engine/report_bench.mjs SUMMARIES [ENGINE_WASM] [RUNS]');
  process.exit(2);
}

function timed(fn) {
  const cpu = process.cpuUsage();
  const start = performance.now();
  const value = fn();
  const wall = performance.now() - start;
  const used = process.cpuUsage(cpu);
  return { value, wall, cpu: (used.user + used.system) / 1000 };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure() {
  const summaries = readFileSync(file, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  const now = Math.max(...summaries.map((s) => s.endTs));
  const bytes = readFileSync(wasm);
  const { engineFromBytes } = await importPageWasm('loadEngine');
  const { engine, coaching } = await engineFromBytes(bytes);
  const config = engine.coachConfig;
  const first = timed(() => coaching.historyReport(summaries, config, now));
  const steady = [];
  for (let i = 0; i < STEADY_CALLS; i++) steady.push(timed(() => coaching.historyReport(summaries, config, now)));

  const { Bridge } = await importPageWasm('bridge');
  const bridge = new Bridge(await WebAssembly.compile(bytes));
  const steps = { inputs: [], exportCall: [], answer: [] };
  let inBytes = 0;
  let outBytes = 0;
  for (let i = 0; i < STEADY_CALLS; i++) {
    const inputs = timed(() => [JSON.stringify(summaries), JSON.stringify(config)]);
    const exportCall = timed(() => bridge.callText('tw_history_report', [now], inputs.value));
    const answer = timed(() => JSON.parse(exportCall.value));
    steps.inputs.push(inputs.wall);
    steps.exportCall.push(exportCall.wall);
    steps.answer.push(answer.wall);
    inBytes = inputs.value[0].length;
    outBytes = exportCall.value.length;
  }
  return {
    sessions: summaries.length,
    inBytes,
    outBytes,
    reportChars: JSON.stringify(first.value).length,
    first: { wall: first.wall, cpu: first.cpu },
    steady: { wall: median(steady.map((s) => s.wall)), cpu: median(steady.map((s) => s.cpu)) },
    steps: Object.fromEntries(Object.entries(steps).map(([k, v]) => [k, median(v)])),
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
  const m = (pick) => median(results.map(pick)).toFixed(1);
  const r = results[0];
  console.log(
    `historyReport over ${r.sessions} summaries (${(r.inBytes / 1e6).toFixed(2)} MB in, ` +
      `${(r.outBytes / 1e6).toFixed(2)} MB out; the report as JSON ${r.reportChars} chars), medians of ${results.length} processes:`,
  );
  console.log(`  first call   ${m((x) => x.first.wall)} ms (CPU ${m((x) => x.first.cpu)} ms)`);
  console.log(`  steady call  ${m((x) => x.steady.wall)} ms (CPU ${m((x) => x.steady.cpu)} ms)`);
  console.log(
    `  steady steps: inputs to JSON ${m((x) => x.steps.inputs)} ms, export ${m((x) => x.steps.exportCall)} ms, ` +
      `answer from JSON ${m((x) => x.steps.answer)} ms`,
  );
}
