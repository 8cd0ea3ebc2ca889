// node bench/engine/wasm_bench.mjs DIR [ENGINE_WASM]
// engine.wasm's analysis throughput under Node, through ui/src/wasm as the page uses it
// (text fed in pieces, summary back as JSON), over every *.jsonl below DIR. Texts are read
// first; only the analysis is timed. Prints the best of three passes in MB/s and the module's
// memory after the largest file.
import { mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import ts from 'typescript';

const root = fileURLToPath(new URL('../..', import.meta.url));
const [dir, wasm = join(root, 'build/wasm/engine.wasm')] = process.argv.slice(2);
if (dir === undefined) {
  console.error('usage: node bench/engine/wasm_bench.mjs DIR [ENGINE_WASM]');
  process.exit(2);
}

// ui/src/wasm with its types stripped, so Node can import it; its own imports get the .mjs
// names (those of the records are types only, and go).
const out = mkdtempSync(join(tmpdir(), 'tallywise-bench-'));
for (const name of readdirSync(join(root, 'ui/src/wasm'))) {
  const source = readFileSync(join(root, 'ui/src/wasm', name), 'utf8');
  const js = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ES2022, target: ts.ScriptTarget.ES2022 },
  }).outputText;
  writeFileSync(join(out, name.replace(/\.ts$/, '.mjs')), js.replace(/from '\.\/(\w+)'/g, "from './$1.mjs'"));
}
const { engineFromBytes } = await import(pathToFileURL(join(out, 'loadEngine.mjs')).href);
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
