// node bench/engine/wasm_bench.mjs DIR [ENGINE_WASM]
// engine.wasm's analysis throughput under Node, through ui/src/wasm as the page uses it
// (text fed in pieces, summary back as JSON), over every *.jsonl below DIR. Texts are read
// first; only the analysis is timed. Prints the best of three passes in MB/s and the module's
// memory after the largest file.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { importPageWasm, root } from './page_wasm.mjs';

const [dir, wasm = join(root, 'build/wasm/engine.wasm')] = process.argv.slice(2);
if (dir === undefined) {
  console.error('usage: node bench/engine/wasm_bench.mjs DIR [ENGINE_WASM]');
  process.exit(2);
}

const { engineFromBytes } = await importPageWasm('loadEngine');
const { engine } = await engineFromBytes(readFileSync(wasm));

function transcripts(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return transcripts(path);
    return name.endsWith('.jsonl') ? [path] : [];
  });
}

const files = transcripts(dir).map((path) => ({ path, text: readFileSync(path, 'utf8'), bytes: statSync(path).size }));
const bytes = files.reduce((sum, f) => sum + f.bytes, 0);
const models = engine.builtInModels();
const entry = { path: '', project: '', sessionId: '', size: 0, mtimeMs: 0 };
let best = Infinity;
let checksum = 0;
for (let pass = 0; pass < 3; pass++) {
  const start = process.hrtime.bigint();
  for (const f of files) checksum += engine.summarize(f.text, entry, models, engine.coachConfig).totalTokens;
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
}
const largest = Math.max(...files.map((f) => f.bytes));
console.log(
  `wasm: ${files.length} files, ${(bytes / 1e6).toFixed(1)} MB, ${best.toFixed(3)} s, ` +
    `${(bytes / 1e6 / best).toFixed(0)} MB/s (checksum ${checksum / 3}); ` +
    `largest file ${(largest / 1e6).toFixed(0)} MB, module memory ${(engine.memoryBytes() / 1e6).toFixed(0)} MB`,
);
