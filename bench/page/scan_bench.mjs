// The page's history scan in headless Chromium through the dev server, over a generated home:
//   node bench/page/generate_history.mjs /tmp/tallywise-bench-home
//   node bench/page/scan_bench.mjs build/tallywise-devserver /tmp/tallywise-bench-home
// Times from pressing ↻ to the scan's end, cold (store emptied first) and warm (every record
// valid); where the cold scan's main-thread time goes (a CPU profile by category); the page's
// JS heap after the scan.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, startDevserver } from '../../tests/e2e/harness.mjs';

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

/** Presses ↻ and resolves with the milliseconds until the loading panel has come and gone. */
function timedRescan(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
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
      }),
  );
}

/** Empties the analysis store through a second connection, as a first launch would find it. */
function emptyStore(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('keyval-store');
        open.onsuccess = () => {
          const clearing = open.result.transaction('keyval', 'readwrite');
          clearing.objectStore('keyval').clear();
          clearing.oncomplete = () => {
            open.result.close();
            resolve();
          };
          clearing.onabort = () => reject(clearing.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
}

/** Self time of a CPU profile's nodes, summed by what they are. */
function profileByCategory(profile) {
  const selfMs = new Map();
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const add = (key, ms) => selfMs.set(key, (selfMs.get(key) ?? 0) + ms);
  for (let i = 0; i < profile.samples.length; i += 1) {
    const node = byId.get(profile.samples[i]);
    const ms = (profile.timeDeltas[i] ?? 0) / 1000;
    const { functionName, url } = node.callFrame;
    if (url.startsWith('wasm://')) add('engine.wasm', ms);
    else if (functionName === '(idle)') add('idle (waiting for the host or the store)', ms);
    else if (functionName === '(garbage collector)') add('garbage collection', ms);
    else if (functionName === 'parse' || functionName === 'stringify') add(`JSON.${functionName}`, ms);
    else if (functionName === 'encodeInto' || functionName === 'encode' || functionName === 'decode') add(`TextEncoder/Decoder.${functionName}`, ms);
    else if (url === '') add(`native: ${functionName}`, ms);
    else add('page script', ms);
  }
  return [...selfMs.entries()].sort((a, b) => b[1] - a[1]);
}

const { bytes, files } = historyBytes();
const megabytes = bytes / 1e6;
console.log(`history: ${files} files, ${megabytes.toFixed(1)} MB`);

const server = await startDevserver(home, devserverPath);
const browser = await launchChromium();
try {
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await page.goto(server.url);
  await page.locator('.loading-panel').waitFor({ state: 'detached', timeout: 600_000 });

  const report = (label, ms) =>
    console.log(`${label}: ${ms.toFixed(0)} ms, ${(megabytes / (ms / 1000)).toFixed(0)} MB/s`);
  const cold = [];
  for (let run = 0; run < Number(runs); run += 1) {
    await emptyStore(page);
    if (run === 0) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
      await cdp.send('Profiler.start');
    }
    cold.push(await timedRescan(page));
    if (run === 0) {
      const { profile } = await cdp.send('Profiler.stop');
      console.log('cold scan, main-thread time by category (first run, profiled):');
      for (const [category, ms] of profileByCategory(profile)) {
        console.log(`  ${category.padEnd(44)} ${ms.toFixed(0).padStart(7)} ms`);
      }
    } else {
      report(`cold ${run}`, cold[run]);
    }
  }
  const warm = [];
  for (let run = 0; run < Number(runs); run += 1) {
    warm.push(await timedRescan(page));
    report(`warm ${run + 1}`, warm[run]);
  }
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');

  const best = (list) => Math.min(...list);
  console.log('');
  console.log(`cold (best of ${cold.length - 1} unprofiled): ${best(cold.slice(1)).toFixed(0)} ms = ${(megabytes / (best(cold.slice(1)) / 1000)).toFixed(0)} MB/s (goal: at least 200 MB/s)`);
  console.log(`warm (best of ${warm.length}): ${best(warm).toFixed(0)} ms (goal: under 500 ms)`);
  console.log(`JS heap after the scan: ${(heap.usedSize / 1e6).toFixed(1)} MB used of ${(heap.totalSize / 1e6).toFixed(1)} MB`);
} finally {
  await browser.close();
  server.child.kill('SIGTERM');
}
