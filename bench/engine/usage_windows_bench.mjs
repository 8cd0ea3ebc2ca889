// node bench/engine/usage_windows_bench.mjs SOURCES NOW [ENGINE_WASM]
// The usage windows as the page makes them (coaching.usageReport through ui/src/wasm) over the
// call sources tallywise-bench-usage-windows wrote to SOURCES, at NOW: the whole history's cut,
// as after a scan that changed it, then a reading of the clock over the tail that cut keeps, as
// a warm start and every later reading make it. Each: the first call, which the page meets
// before the JavaScript engine has optimised the module, then the median of five more.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { importPageWasm, root } from './page_wasm.mjs';

const [file, now, wasm = join(root, 'build/wasm/engine.wasm')] = process.argv.slice(2);
if (now === undefined) {
  console.error('usage: node bench/engine/usage_windows_bench.mjs SOURCES NOW [ENGINE_WASM]');
  process.exit(2);
}
const { engineFromBytes } = await importPageWasm('loadEngine');
const { engine, coaching } = await engineFromBytes(readFileSync(wasm));
const sources = JSON.parse(readFileSync(file, 'utf8'));
const limits = { window: { amount: 5e6, unit: 'tokens' }, week: null };
const models = engine.builtInModels();

/** The first of six calls, then the median of the other five. */
function timed(call) {
  const times = [];
  let result;
  for (let i = 0; i < 6; i++) {
    const start = performance.now();
    result = call();
    times.push(performance.now() - start);
  }
  const later = times.slice(1).sort((a, b) => a - b);
  return { result, first: times[0], median: later[2] };
}

const whole = timed(() => coaching.usageReport(sources, models, { window: null, week: null }, Number(now)));
const { tail } = whole.result;
const reading = timed(() => coaching.usageReport(tail.sources, models, limits, Number(now) + 60_000, { since: tail.since, withTail: false }));
const tailBytes = tail.sources.reduce((sum, source) => sum + source.callLog.length, 0);
console.log(`${sources.length} sources, ${whole.result.usage.windows.length} windows; the tail ${(tailBytes / 1e6).toFixed(1)} MB in ${tail.sources.length} sources`);
console.log(`the whole history: first call ${whole.first.toFixed(1)} ms, then median ${whole.median.toFixed(1)} ms`);
console.log(`a reading of the clock over the tail (a warm start's): first call ${reading.first.toFixed(1)} ms, then median ${reading.median.toFixed(1)} ms`);
console.log(`engine memory ${(engine.memoryBytes() / 1e6).toFixed(0)} MB`);
