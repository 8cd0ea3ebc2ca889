// The page's history scan in headless Chromium through the dev server, over a generated home:
//   node bench/page/generate_history.mjs /tmp/tallywise-bench-home
//   node bench/page/scan_bench.mjs build/tallywise-devserver /tmp/tallywise-bench-home [runs=3]
// Times from pressing ↻ to the scan's end, cold (store emptied first) and warm (every record
// valid); where a cold scan's main-thread time goes (a CPU profile by category); the page's
// JS heap after the scan.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startDevserver } from '../../tests/e2e/harness.mjs';
import { openBarePage } from './bare_chromium.mjs';
import { firstScanEnded } from './page_steps.mjs';

const [devserverPath, home, runs = '3'] = process.argv.slice(2);
if (devserverPath === undefined || home === undefined) {
  console.error('usage: scan_bench.mjs <tallywise-devserver> <home> [runs]');
  process.exit(2);
}

function historyBytes() {
  const projects = join(home, '.claude', 'projects');
  let bytes = 0;
  let files = 0;
  for (const project of readdirSync(projects)) {
    for (const name of readdirSync(join(projects, project))) {
      if (!name.endsWith('.jsonl')) continue;
      bytes += statSync(join(projects, project, name)).size;
      files += 1;
    }
  }
  return { bytes, files };
}

// In-page steps, sent as source text.

/** Presses ↻ and resolves with the milliseconds until the loading panel has come and gone. */
function timedRescan() {
  return new Promise((resolve) => {
    let sawLoading = false;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      const loading = document.querySelector('.loading-panel') !== null;
      sawLoading ||= loading;
      if (sawLoading && !loading) {
        observer.disconnect();
        resolve(performance.now() - start);
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
    document.querySelector('button[title="Rescan transcripts"]').click();
  });
}

/** Empties the analysis store through a second connection, as a first launch would find it. */
function emptyStore() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('keyval-store');
    open.onsuccess = () => {
      const clearing = open.result.transaction('keyval', 'readwrite');
      clearing.objectStore('keyval').clear();
      clearing.oncomplete = () => {
        open.result.close();
        resolve(true);
      };
      clearing.onabort = () => reject(clearing.error);
    };
    open.onerror = () => reject(open.error);
  });
}

/** Self time of a CPU profile's nodes, summed by what they are. */
function profileByCategory(profile) {
  const selfMs = new Map();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const add = (key, ms) => selfMs.set(key, (selfMs.get(key) ?? 0) + ms);
  for (let i = 0; i < profile.samples.length; i += 1) {
    const { functionName, url } = byId.get(profile.samples[i]).callFrame;
    const ms = (profile.timeDeltas[i] ?? 0) / 1000;
    if (url.startsWith('wasm://')) add('engine.wasm', ms);
    else if (functionName === '(idle)') add('idle (waiting for the host or the store)', ms);
    else if (functionName === '(program)') add('browser internals (receiving replies, IPC)', ms);
    else if (functionName === '(garbage collector)') add('garbage collection', ms);
    else if (url === '') add(`built-in: ${functionName}`, ms);
    else add('page script', ms);
  }
  return [...selfMs.entries()].sort((a, b) => b[1] - a[1]);
}

const { bytes, files } = historyBytes();
const megabytes = bytes / 1e6;
console.log(`history: ${files} files, ${megabytes.toFixed(1)} MB`);

const server = await startDevserver(home, devserverPath);
const page = await openBarePage(server.url);
const run = (fn) => page.evaluate(`(${fn.toString()})()`);
const rate = (ms) => `${ms.toFixed(0)} ms, ${(megabytes / (ms / 1000)).toFixed(0)} MB/s`;
try {
  await run(firstScanEnded);

  const cold = [];
  for (let i = 0; i < Number(runs); i += 1) {
    await run(emptyStore);
    cold.push(await run(timedRescan));
    console.log(`cold ${i + 1}: ${rate(cold[i])}`);
  }
  const warm = [];
  for (let i = 0; i < Number(runs); i += 1) {
    warm.push(await run(timedRescan));
    console.log(`warm ${i + 1}: ${warm[i].toFixed(0)} ms`);
  }
  await page.send('HeapProfiler.collectGarbage');
  const heap = await page.send('Runtime.getHeapUsage');

  await run(emptyStore);
  await page.send('Profiler.enable');
  await page.send('Profiler.setSamplingInterval', { interval: 1000 });
  await page.send('Profiler.start');
  const profiledMs = await run(timedRescan);
  const { profile } = await page.send('Profiler.stop');
  console.log(`\na profiled cold scan (${profiledMs.toFixed(0)} ms), main-thread time by category:`);
  for (const [category, ms] of profileByCategory(profile).slice(0, 12)) {
    console.log(`  ${category.padEnd(44)} ${ms.toFixed(0).padStart(7)} ms`);
  }

  const best = (list) => Math.min(...list);
  console.log('');
  console.log(`cold, best of ${cold.length}: ${rate(best(cold))} (goal: at least 200 MB/s)`);
  console.log(`warm, best of ${warm.length}: ${best(warm).toFixed(0)} ms (goal: under 500 ms)`);
  console.log(`JS heap after the scans: ${(heap.usedSize / 1e6).toFixed(1)} MB used of ${(heap.totalSize / 1e6).toFixed(1)} MB`);
} finally {
  await page.close();
  server.child.kill('SIGTERM');
}
