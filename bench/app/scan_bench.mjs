// The history scan in the real app (WebKitGTK) as a user meets it, read from the app's own log
// line (TALLYWISE_LOG=scan): the first start with a fresh profile (cold: every file analysed,
// every record written) and the start after it (warm: every record served from the store).
// Each run gets a fresh home whose projects folder links to the history, so nothing of an
// earlier run is reused; the files themselves stay in the OS cache between runs.
// Usage:
//   xvfb-run -a -s "-screen 0 1280x900x24" node bench/app/scan_bench.mjs build/tallywise PROJECTS [RUNS]
// or, beside a Wayland compositor (weston --backend=headless-backend.so), with WAYLAND_DISPLAY
// and GDK_BACKEND=wayland set and DISPLAY unset.
// where PROJECTS is a folder of project folders (a generated history's <home>/.claude/projects,
// or ../shared/fixtures/real).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

const [appArg, projectsArg, runsArg = '3'] = process.argv.slice(2);
if (appArg === undefined || projectsArg === undefined) {
  console.error('usage: scan_bench.mjs APP PROJECTS [RUNS]');
  process.exit(2);
}
if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  console.error('no DISPLAY nor WAYLAND_DISPLAY: run under xvfb-run, or beside a Wayland compositor');
  process.exit(2);
}
const app = resolve(appArg);
const projects = resolve(projectsArg);
const LINE = /^scan: (\d+) files, ([\d.]+) MB, (\d+) from cache, (\d+) ms$/;
const STORED = /^scan stored: (\d+) ms$/;
const LIMIT_MS = 600_000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * Starts the app over `home` and resolves with its first scan line and the time to it, once
 * the page has also stored what the scan found (which it does after the result is shown).
 */
function launch(home) {
  return new Promise((done, fail) => {
    const started = performance.now();
    const child = spawn(app, [], { env: { ...process.env, HOME: home, TALLYWISE_LOG: 'scan' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const timer = setTimeout(() => {
      child.kill();
      fail(new Error(`no scan line within ${LIMIT_MS / 1000} s`));
    }, LIMIT_MS);
    child.once('exit', (code) => fail(new Error(`the app exited (${code}) before logging a scan`)));
    let scan;
    createInterface({ input: child.stderr }).on('line', (text) => {
      const match = LINE.exec(text);
      if (match !== null && scan === undefined) {
        scan = { files: +match[1], mb: +match[2], hits: +match[3], ms: +match[4], sinceLaunch: performance.now() - started };
        return;
      }
      const stored = STORED.exec(text);
      if (stored === null || scan === undefined) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      child.once('exit', () => done({ ...scan, storedMs: +stored[1] }));
      child.kill('SIGTERM');
    });
  });
}

const cold = [];
const warm = [];
let scanned;
for (let run = 0; run < Number(runsArg); run++) {
  const home = mkdtempSync(join(tmpdir(), 'tallywise-app-scan-'));
  try {
    mkdirSync(join(home, '.claude'));
    symlinkSync(projects, join(home, '.claude', 'projects'));
    const first = await launch(home);
    const second = await launch(home);
    if (first.hits !== 0 || second.hits !== second.files) {
      throw new Error(`expected a cold then a warm scan, got ${first.hits} then ${second.hits} of ${second.files} from cache`);
    }
    console.log(
      `run ${run + 1}: cold ${first.ms} ms (${(first.mb / (first.ms / 1000)).toFixed(0)} MB/s; launch to line ` +
        `${first.sinceLaunch.toFixed(0)} ms; stored at ${first.storedMs} ms), warm ${second.ms} ms (launch to line ${second.sinceLaunch.toFixed(0)} ms)`,
    );
    cold.push(first);
    warm.push(second);
    scanned = first;
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}
const coldMs = median(cold.map((r) => r.ms));
console.log(
  `${scanned.files} files, ${scanned.mb} MB: cold median ${coldMs} ms = ${(scanned.mb / (coldMs / 1000)).toFixed(0)} MB/s ` +
    `(launch to line ${median(cold.map((r) => r.sinceLaunch)).toFixed(0)} ms), warm median ${median(warm.map((r) => r.ms))} ms ` +
    `(launch to line ${median(warm.map((r) => r.sinceLaunch)).toFixed(0)} ms)`,
);
