// node bench/engine/usage_windows_bench.mjs SOURCES NOW [ENGINE_WASM]
// The usage windows as the page makes them (coaching.usageReport through ui/src/wasm) over the
// call sources tallywise-bench-usage-windows wrote to SOURCES, at NOW: the first call, which
// the page meets before the JavaScript engine has optimised the module, then the median of
// five more, with the export's share.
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
const times = [];
let report;
for (let i = 0; i < 6; i++) {
  const start = performance.now();
  report = coaching.usageReport(sources, engine.builtInModels(), limits, Number(now));
  times.push(performance.now() - start);
}
const later = times.slice(1).sort((a, b) => a - b);
console.log(`${sources.length} sources, ${report.usage.windows.length} windows`);
console.log(`first call ${times[0].toFixed(1)} ms, then median ${later[2].toFixed(1)} ms; engine memory ${(engine.memoryBytes() / 1e6).toFixed(0)} MB`);
