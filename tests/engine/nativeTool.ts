// Runs the native build's tallywise-analyze and the files the checks feed it.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = fileURLToPath(new URL('.', import.meta.url));

function requiredPath(variable: string): string {
  const path = process.env[variable];
  if (path === undefined || !existsSync(path)) {
    throw new Error(`${variable} must name the built file (CTest sets it)`);
  }
  return path;
}

export const analyzeTool = (): string => requiredPath('TALLYWISE_ANALYZE');
export const wasmFile = (): string => requiredPath('TALLYWISE_WASM');

/** The tool's output lines for one mode over files. */
export function analyze(mode: 'summary' | 'turns' | 'events', files: readonly string[]): string[] {
  const out = execFileSync(analyzeTool(), [mode, ...files], { encoding: 'utf8', maxBuffer: 1 << 30 });
  return out.split('\n').filter((line) => line !== '');
}

export const ownFixtures = (): string[] => transcriptsUnder(join(HERE, 'fixtures'));

// Real transcripts from public repositories, when this machine has them (never copied here).
const REAL_FIXTURES = join(HERE, '../../../shared/fixtures/real');
export const realFixtures = (): string[] => (existsSync(REAL_FIXTURES) ? transcriptsUnder(REAL_FIXTURES) : []);

function transcriptsUnder(folder: string): string[] {
  const found: string[] = [];
  for (const name of readdirSync(folder).sort()) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) found.push(...transcriptsUnder(path));
    else if (name.endsWith('.jsonl')) found.push(path);
  }
  return found;
}
