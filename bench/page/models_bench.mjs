// Page load to the history on screen while the model-list server answers, refuses or hangs:
//   node bench/page/generate_history.mjs /tmp/tallywise-models-home 20 100
//   node bench/page/models_bench.mjs build/tallywise-devserver /tmp/tallywise-models-home [runs=3]
// Each run is a first start (fresh profile: nothing stored, an empty analysis store). The list
// server answers with the repository's document (the built-in catalog: nothing to rescan), with
// a changed price (adopted, then one more scan), refuses the connection, or accepts it and never
// answers (fetch_url gives up after 10 s). The history must not wait for any of them.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createTcpServer } from 'node:net';
import { join } from 'node:path';
import { REFUSED_MODELS_URL, startDevserver } from '../../tests/e2e/harness.mjs';
import { openBarePage } from './bare_chromium.mjs';

const [devserverPath, home, runs = '3'] = process.argv.slice(2);
if (devserverPath === undefined || home === undefined) {
  console.error('usage: models_bench.mjs <tallywise-devserver> <home> [runs]');
  process.exit(2);
}

const published = readFileSync(join(import.meta.dirname, '../../publish/models.json'), 'utf8');
const changed = JSON.parse(published);
for (const row of changed.models) row.inputPerMTok *= 2;

// In-page step, sent as source text: ms from navigation start to the end of the first scan
// (the history drawn), and to the moment no scan runs and the model list has settled.
function historyTimes() {
  return new Promise((resolve) => {
    let first = null;
    let lastShown = null;
    let quietSince = null;
    const check = () => {
      const now = performance.now();
      const shown = document.querySelector('.nav') !== null && document.querySelector('.loading-panel') === null;
      if (shown) {
        first ??= now;
        quietSince ??= now;
        lastShown = lastShown === null || quietSince === now ? now : lastShown;
      } else {
        quietSince = null;
      }
      // Settled: shown and no scan for 1.5 s, or 12 s in all (a hanging list gives up at 10 s).
      if ((quietSince !== null && now - quietSince > 1_500) || now > 12_000 + (first ?? 0)) {
        resolve({ first, settled: lastShown });
      } else {
        setTimeout(check, 2);
      }
    };
    check();
  });
}

const listServer = createServer((request, response) => {
  const body = request.url.startsWith('/changed/') ? JSON.stringify(changed) : published;
  response.writeHead(200, { 'Content-Type': 'application/json' });
  response.end(body);
});
await new Promise((resolve) => listServer.listen(0, '127.0.0.1', resolve));
const hanging = createTcpServer(() => {}); // accepts, never answers
await new Promise((resolve) => hanging.listen(0, '127.0.0.1', resolve));

const modes = [
  ['answering (the built-in list)', `http://127.0.0.1:${listServer.address().port}/same/models.json`],
  ['answering (changed prices)', `http://127.0.0.1:${listServer.address().port}/changed/models.json`],
  ['refusing', REFUSED_MODELS_URL],
  ['hanging', `http://127.0.0.1:${hanging.address().port}/models.json`],
];

// A run whose history never showed within the wait counts as infinitely slow.
const median = (list) => [...list].map((t) => t ?? Infinity).sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (t) => (t === null || t === Infinity ? 'not shown in 12 s' : t.toFixed(0));
try {
  for (const [name, url] of modes) {
    const server = await startDevserver(home, devserverPath, ['--models-url', url]);
    const firsts = [];
    const settled = [];
    try {
      for (let i = 0; i < Number(runs); i += 1) {
        const page = await openBarePage(server.url);
        try {
          const times = await page.evaluate(`(${historyTimes.toString()})()`);
          firsts.push(times.first);
          settled.push(times.settled);
        } finally {
          await page.close();
        }
      }
    } finally {
      server.child.kill('SIGTERM');
    }
    console.log(
      `${name.padEnd(30)} history shown: median ${ms(median(firsts))} ms ` +
        `(${firsts.map(ms).join(', ')}); last scan shown: median ${ms(median(settled))} ms`,
    );
  }
} finally {
  listServer.close();
  hanging.close();
}
