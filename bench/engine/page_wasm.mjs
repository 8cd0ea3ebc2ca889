// ui/src/wasm with its types stripped, so Node can import it as the page does; its own
// imports get the .mjs names (those of the records are types only, and go).
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import ts from 'typescript';

export const root = fileURLToPath(new URL('../..', import.meta.url));

let out;

/**
 * Imports one module of ui/src/wasm by its name without extension, e.g. 'loadEngine'; modules
 * imported by several calls are the same instances, as in the page.
 */
export async function importPageWasm(name) {
  out ??= transpile();
  return import(pathToFileURL(join(out, `${name}.mjs`)).href);
}

function transpile() {
  const dir = mkdtempSync(join(tmpdir(), 'tallywise-bench-'));
  for (const file of readdirSync(join(root, 'ui/src/wasm'))) {
    const source = readFileSync(join(root, 'ui/src/wasm', file), 'utf8');
    const js = ts.transpileModule(source, {
      compilerOptions: { module: ts.ModuleKind.ES2022, target: ts.ScriptTarget.ES2022 },
    }).outputText;
    writeFileSync(join(dir, file.replace(/\.ts$/, '.mjs')), js.replace(/from '\.\/(\w+)'/g, "from './$1.mjs'"));
  }
  return dir;
}
