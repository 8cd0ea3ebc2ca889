// The Sessions tab over a long history, in headless Chromium through the dev server:
//   node bench/page/generate_history.mjs /tmp/tallywise-sessions-home 50 10000
//   node bench/page/sessions_bench.mjs build/tallywise-devserver /tmp/tallywise-sessions-home [runs=10]
// Times opening the tab (from the click to the table laid out) and each keystroke of the
// search (from the input event to the filtered table laid out): the page's script, rendering,
// style and layout, not the paint that follows. Wall-clock times grow with whatever else runs
// on the machine, so Chromium's CPU time per action (all its processes) is given beside them.
import { startDevserver } from '../../tests/e2e/harness.mjs';
import { openBarePage } from './bare_chromium.mjs';
import { firstScanEnded } from './page_steps.mjs';

const [devserverPath, home, runs = '10'] = process.argv.slice(2);
if (devserverPath === undefined || home === undefined) {
  console.error('usage: sessions_bench.mjs <tallywise-devserver> <home> [runs]');
  process.exit(2);
}

// In-page steps, sent as source text.

/** Leaves the Sessions tab, then times opening it again; resolves with [ms, sessions, rows drawn]. */
async function timedOpen() {
  const tab = (label) => [...document.querySelectorAll('.nav .tab')].find((button) => button.textContent === label);
  const settled = async () => {
    await new Promise((resolve) => setTimeout(resolve, 0)); // queued renders have run
    void document.body.offsetHeight; // style and layout
  };
  tab('Overview').click();
  await settled();
  const start = performance.now();
  tab('Sessions').click();
  await settled();
  const ms = performance.now() - start;
  const total = Number(/of (\d+)/.exec(document.querySelector('.sessions-count').textContent)[1]);
  return [ms, total, document.querySelectorAll('tr.session-row').length];
}

/** Types `query` into the search one character at a time, then erases it; resolves with the ms of each keystroke. */
async function timedKeystrokes(query) {
  const field = document.querySelector('input[placeholder^="Filter by project"]');
  const times = [];
  const type = async (value) => {
    const start = performance.now();
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    void document.body.offsetHeight;
    times.push(performance.now() - start);
  };
  for (let i = 1; i <= query.length; i += 1) await type(query.slice(0, i));
  for (let i = query.length - 1; i >= 0; i -= 1) await type(query.slice(0, i));
  return times;
}

const server = await startDevserver(home, devserverPath);
const page = await openBarePage(server.url);
const run = (fn, ...args) => page.evaluate(`(${fn.toString()})(${args.map((a) => JSON.stringify(a)).join(',')})`);
const percentile = (list, p) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * p))];
const worst = (list) => Math.max(...list);
try {
  const scanStart = Date.now();
  await run(firstScanEnded);
  console.log(`first scan: ${((Date.now() - scanStart) / 1000).toFixed(1)} s`);

  const opens = [];
  let sessions = 0;
  let drawn = 0;
  let cpuStart = page.cpuMs();
  for (let i = 0; i < Number(runs); i += 1) {
    const [ms, total, rows] = await run(timedOpen);
    opens.push(ms);
    [sessions, drawn] = [total, rows];
  }
  // Each run also leaves the tab for the Overview, which the CPU time includes.
  const openCpu = (page.cpuMs() - cpuStart) / opens.length;
  console.log(`${sessions} sessions, ${drawn} rows in the document`);

  // A query that narrows step by step (project-1, project-12, …) and then widens again.
  const keystrokes = [];
  cpuStart = page.cpuMs();
  for (let i = 0; i < Number(runs); i += 1) keystrokes.push(...(await run(timedKeystrokes, 'project-12')));
  const keystrokeCpu = (page.cpuMs() - cpuStart) / keystrokes.length;

  const summary = (list, cpu) =>
    `median ${percentile(list, 0.5).toFixed(1)} ms, 95th percentile ${percentile(list, 0.95).toFixed(1)} ms, ` +
    `worst ${worst(list).toFixed(1)} ms over ${list.length}; CPU ${cpu.toFixed(1)} ms each`;
  console.log(`open the Sessions tab: ${summary(opens, openCpu)} (goal: under 200 ms)`);
  console.log(`search keystroke: ${summary(keystrokes, keystrokeCpu)} (goal: under 50 ms)`);
} finally {
  await page.close();
  server.child.kill('SIGTERM');
}
