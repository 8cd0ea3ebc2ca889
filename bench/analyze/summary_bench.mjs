// The command-line reading of a whole history, side by side with a command-line peer that
// re-reads every transcript on each run: `tallywise-analyze summary` over every transcript of
// a history against `ccusage claude session --offline --json` (20.0.24, from npm, installed
// once into a temporary folder outside the repository) over the same files, taking turns,
// each timed from process start to exit with its output read and discarded.
// Usage:
//   node bench/page/generate_history.mjs /tmp/tallywise-300 300 1200     # 300 MB
//   node bench/analyze/summary_bench.mjs build/tallywise-analyze /tmp/tallywise-300/.claude [RUNS]
// The second argument is the folder holding the history as projects/ (the peer's
// CLAUDE_CONFIG_DIR).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const PEER = 'ccusage@20.0.24';
const [analyzeArg, configArg, runsArg = '5'] = process.argv.slice(2);
if (analyzeArg === undefined || configArg === undefined) {
  console.error('usage: summary_bench.mjs TALLYWISE_ANALYZE CONFIG_DIR [RUNS]');
  process.exit(2);
}
const analyze = resolve(analyzeArg);
const configDir = resolve(configArg);
const projects = join(configDir, 'projects');

// The transcripts the app would list: *.jsonl directly inside each project folder.
const files = readdirSync(projects).flatMap((project) => {
  const folder = join(projects, project);
  if (!statSync(folder).isDirectory()) return [];
  return readdirSync(folder)
    .filter((name) => name.endsWith('.jsonl') && statSync(join(folder, name)).isFile())
    .map((name) => join(folder, name));
});
const megabytes = files.reduce((sum, file) => sum + statSync(file).size, 0) / 1e6;

const peerHome = mkdtempSync(join(tmpdir(), 'tallywise-peer-'));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** Runs a program to its end, reading and dropping its output; resolves with the wall time. */
function timed(program, args, env = process.env) {
  return new Promise((done, fail) => {
    const started = performance.now();
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let bytes = 0;
    child.stdout.on('data', (chunk) => (bytes += chunk.length));
    child.once('error', fail);
    child.once('exit', (code) => {
      if (code !== 0) fail(new Error(`${program} exited with ${code}`));
      else if (bytes === 0) fail(new Error(`${program} printed nothing`));
      else done(performance.now() - started);
    });
  });
}

try {
  execFileSync('npm', ['install', '--silent', '--no-audit', '--no-fund', '--prefix', peerHome, PEER], { stdio: 'inherit' });
  const peer = join(peerHome, 'node_modules', '.bin', 'ccusage');
  const peerEnv = { ...process.env, CLAUDE_CONFIG_DIR: configDir };
  const ours = [];
  const theirs = [];
  for (let run = 0; run < Number(runsArg); run++) {
    ours.push(await timed(analyze, ['summary', ...files]));
    theirs.push(await timed(peer, ['claude', 'session', '--offline', '--json'], peerEnv));
    console.log(`run ${run + 1}: tallywise-analyze ${ours.at(-1).toFixed(0)} ms, ${PEER} ${theirs.at(-1).toFixed(0)} ms`);
  }
  const a = median(ours);
  const b = median(theirs);
  console.log(
    `${files.length} files, ${megabytes.toFixed(1)} MB: tallywise-analyze summary median ${a.toFixed(0)} ms ` +
      `(${(megabytes / (a / 1000)).toFixed(0)} MB/s), ${PEER} median ${b.toFixed(0)} ms ` +
      `(${(megabytes / (b / 1000)).toFixed(0)} MB/s): ${(b / a).toFixed(2)}× as fast`,
  );
} finally {
  rmSync(peerHome, { recursive: true, force: true });
}
