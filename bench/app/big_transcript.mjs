// One 1 GB transcript, natively and in the real app: peak memory and time of
// `tallywise-analyze summary FILE` (/usr/bin/time -v), and of the app's first scan over a home
// holding only that file (the scan's own line, TALLYWISE_LOG=scan; the peak resident memory of
// the app and of each WebKit process it started, read from /proc while the scan runs).
// Usage:
//   build/bench/tallywise-bench-corpus /tmp/tw-big 1024 --one
//   xvfb-run -a -s "-screen 0 1280x900x24" node bench/app/big_transcript.mjs build /tmp/tw-big
// where the second folder holds project folders (the corpus tool writes one).
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

const [buildArg, projectsArg] = process.argv.slice(2);
if (buildArg === undefined || projectsArg === undefined || !process.env.DISPLAY) {
  console.error('usage (under xvfb-run): big_transcript.mjs BUILD PROJECTS');
  process.exit(2);
}
const build = resolve(buildArg);
const projects = resolve(projectsArg);
const files = readdirSync(projects).flatMap((project) =>
  readdirSync(join(projects, project)).filter((name) => name.endsWith('.jsonl')).map((name) => join(projects, project, name)),
);
const megabytes = (bytes) => (bytes / 2 ** 20).toFixed(0);
const totalBytes = files.reduce((sum, file) => sum + statSync(file).size, 0);
console.log(`${files.length} transcript(s), ${megabytes(totalBytes)} MB`);

// Native: the command-line reading of the same files.
const timed = spawnSync('/usr/bin/time', ['-v', join(build, 'tallywise-analyze'), 'summary', ...files], {
  encoding: 'utf8',
  maxBuffer: 1 << 30,
}).stderr;
const field = (name) => new RegExp(`${name}: (.*)`).exec(timed)?.[1];
console.log(`tallywise-analyze summary: ${field('Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)')} wall, ` +
  `peak ${megabytes(Number(field('Maximum resident set size \\(kbytes\\)')) * 1024)} MB`);

// The app: its process and every process below it.
const status = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {
    return '';
  }
};
const kilobytes = (text, key) => Number(new RegExp(`${key}:\\s*(\\d+)`).exec(text)?.[1] ?? 0);
function tree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const ppid = Number(/PPid:\s*(\d+)/.exec(status(entry))?.[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const all = [];
  for (const queue = [root]; queue.length > 0;) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return all;
}

/**
 * Starts the app over a fresh home whose projects folder links to `folder`; resolves with its
 * first scan line, the time from launch to it, the most its processes held at once and each
 * one's peak, then ends it.
 */
async function scanInApp(folder) {
  const home = mkdtempSync(join(tmpdir(), 'tallywise-big-'));
  try {
    mkdirSync(join(home, '.claude'));
    symlinkSync(folder, join(home, '.claude', 'projects'));
    const started = performance.now();
    const app = spawn(join(build, 'tallywise'), [], { env: { ...process.env, HOME: home, TALLYWISE_LOG: 'scan' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const peaks = new Map(); // pid → { name, peak kB }
    let atOnce = 0;
    const sample = () => {
      let sum = 0;
      for (const pid of tree(app.pid)) {
        const text = status(pid);
        if (text === '') continue;
        const name = /Name:\s*(\S+)/.exec(text)[1];
        peaks.set(pid, { name, peak: Math.max(peaks.get(pid)?.peak ?? 0, kilobytes(text, 'VmHWM')) });
        sum += kilobytes(text, 'VmRSS');
      }
      atOnce = Math.max(atOnce, sum);
    };
    const sampler = setInterval(sample, 100);
    const line = await new Promise((done, fail) => {
      app.once('exit', (code) => fail(new Error(`the app exited (${code}) before logging a scan`)));
      createInterface({ input: app.stderr }).on('line', (text) => {
        if (text.startsWith('scan: ')) done(text);
      });
    });
    sample();
    clearInterval(sampler);
    const seconds = (performance.now() - started) / 1000;
    app.removeAllListeners('exit');
    app.kill('SIGTERM');
    return { line, seconds, atOnce, peaks: [...peaks.values()] };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

const report = ({ line, seconds, atOnce, peaks }) =>
  `"${line}", ${seconds.toFixed(1)} s from launch; at most ${megabytes(atOnce * 1024)} MB resident at once; ` +
  `peak per process: ${peaks.map(({ name, peak }) => `${name} ${megabytes(peak * 1024)} MB`).join(', ')}`;
const empty = mkdtempSync(join(tmpdir(), 'tallywise-big-empty-'));
try {
  console.log(`app over no transcripts: ${report(await scanInApp(empty))}`);
} finally {
  rmSync(empty, { recursive: true, force: true });
}
console.log(`app over ${megabytes(totalBytes)} MB: ${report(await scanInApp(projects))}`);
