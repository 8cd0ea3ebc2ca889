// The Live Coach following growing transcripts, in headless Chromium through the dev server:
//   node bench/page/live_bench.mjs build/tallywise-devserver build/tallywise-analyze
// 1. Append → shown: a session of 1 MB and one of 100 MB each get 200 single-line appends, one
//    at a time; each is timed from the write to the Live Coach's turn count showing it (a
//    mutation observer in the page). Goal: median under 10 ms and worst under 50 ms for both.
// 2. Lose nothing: 1,000 appends per second for 10 s across 20 files, each line written in two
//    pieces cut inside a character; once the page is quiet, every session's turns and tokens
//    shown must equal tallywise-analyze's fresh summary.
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { makeHome, startDevserver } from '../../tests/e2e/harness.mjs';
import { openBarePage } from './bare_chromium.mjs';
import { firstScanEnded } from './page_steps.mjs';

const [devserverPath, analyzePath] = process.argv.slice(2);
if (devserverPath === undefined || analyzePath === undefined) {
  console.error('usage: live_bench.mjs <tallywise-devserver> <tallywise-analyze>');
  process.exit(2);
}

const MODEL = 'claude-opus-4-5-20251101';
const MB = 1 << 20;
// A long session's turns carry tool work: a prompt, then replies of a few kilobytes each.
const REPLIES_PER_TURN = 20;
const REPLY_PADDING = 'x'.repeat(2_400);

let counter = 0;
const prompt = (sessionId) =>
  `${JSON.stringify({ type: 'user', sessionId, entrypoint: 'cli', timestamp: new Date().toISOString(), message: { role: 'user', content: `step ${++counter}: café ✓` } })}\n`;
const reply = (sessionId, padding = '') =>
  `${JSON.stringify({
    type: 'assistant',
    sessionId,
    timestamp: new Date().toISOString(),
    message: {
      id: `msg_${++counter}`,
      role: 'assistant',
      model: MODEL,
      content: [{ type: 'text', text: `Done.${padding}` }],
      usage: { input_tokens: 1_000 + (counter % 997), output_tokens: 7, cache_read_input_tokens: 0, cache_creation_input_tokens: 0 },
    },
  })}\n`;

/** Writes a transcript of about `bytes` bytes at projects/<project>/<sessionId>.jsonl. */
function writeSession(home, project, sessionId, bytes) {
  const folder = join(home, '.claude', 'projects', project);
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${sessionId}.jsonl`);
  writeFileSync(path, '');
  let written = 0;
  while (written < bytes) {
    let turn = prompt(sessionId);
    for (let i = 0; i < REPLIES_PER_TURN; i++) turn += reply(sessionId, REPLY_PADDING);
    appendFileSync(path, turn);
    written += Buffer.byteLength(turn);
  }
  return path;
}

// In-page steps, sent as source text.

/** Opens the Live Coach and records, per project, each turn count it shows and when. */
function observeLiveCoach() {
  [...document.querySelectorAll('.nav .tab')].find((b) => b.textContent === 'Live Coach').click();
  window.__shown = {};
  const record = () => {
    for (const block of document.querySelectorAll('.live-session')) {
      const project = block.querySelector('strong')?.textContent;
      const line = [...block.querySelectorAll('p')].map((p) => p.textContent).find((t) => / turns · /.test(t));
      const turns = Number(/^(\d+) turns/.exec(line ?? '')?.[1]);
      if (project === undefined || !Number.isFinite(turns)) continue;
      const seen = (window.__shown[project] ??= { times: {}, line: '' });
      seen.times[turns] ??= Date.now();
      seen.line = line;
    }
  };
  new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
  return true;
}

/** When the page first showed `turns` turns for `project`, or null. */
function shownAt(project, turns) {
  return window.__shown[project]?.times[turns] ?? null;
}

/** Each project's session line as last shown. */
function shownLines() {
  return Object.fromEntries(Object.entries(window.__shown).map(([project, seen]) => [project, seen.line]));
}

const home = makeHome();
// The long sessions exist before the page starts, as when the app opens beside a running
// session: written while the page watched, each of their thousands of appends would queue one
// handling, each linear in the session's events, ahead of the timed ones.
const sized = [
  ['1 MB', MB],
  ['100 MB', 100 * MB],
].map(([label, bytes]) => {
  const project = `size-${bytes}`;
  return { label, bytes, project, path: writeSession(home.path, project, `s${bytes}`, bytes) };
});
const server = await startDevserver(home.path, devserverPath);
const page = await openBarePage(server.url);
const run = (fn, ...args) => page.evaluate(`(${fn.toString()})(${args.map((a) => JSON.stringify(a)).join(',')})`);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

/** Resolves with the ms from now until the page shows `turns` turns for `project`. */
async function timeUntilShown(project, turns, start) {
  for (;;) {
    const at = await run(shownAt, project, turns);
    if (at !== null) return at - start;
    await sleep(2);
  }
}

/** The display rule for token counts, as the oracle for what the page shows. */
function tokens(count) {
  if (count >= 1_000_000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 10_000) return `${(count / 1_000).toFixed(1)}k`;
  return String(Math.round(count));
}

try {
  await run(firstScanEnded);
  await run(observeLiveCoach);

  for (const { label, bytes, project, path } of sized) {
    let turns = Number(execFileSync(analyzePath, ['summary', path], { encoding: 'utf8' }).match(/"turnCount":(\d+)/)[1]);
    // The first change reads the whole file; the tracker follows it from then on.
    const firstStart = Date.now();
    appendFileSync(path, prompt(`s${bytes}`));
    const first = await timeUntilShown(project, ++turns, firstStart);
    const times = [];
    for (let i = 0; i < 200; i++) {
      const start = Date.now();
      appendFileSync(path, prompt(`s${bytes}`));
      times.push(await timeUntilShown(project, ++turns, start));
    }
    console.log(
      `${label} session (${turns} turns): first change ${first} ms; append → shown median ${median(times)} ms, worst ${Math.max(...times)} ms over ${times.length} (goal: median under 10 ms, worst under 50 ms)`,
    );
  }

  // 20 files, 1,000 appends per second for 10 s, every line whole.
  const FILES = 20;
  const paths = Array.from({ length: FILES }, (_, i) => writeSession(home.path, `burst-${i}`, `b${i}`, 1));
  const started = Date.now();
  let appended = 0;
  while (Date.now() - started < 10_000) {
    const due = Math.floor(Date.now() - started) - appended;
    for (let i = 0; i < due; i++, appended++) {
      const n = appended % FILES;
      const line = Buffer.from(appended % 5 === 0 ? prompt(`b${n}`) : reply(`b${n}`));
      // Cut inside a character where the line has one: between the two bytes of "é".
      const accent = line.indexOf(Buffer.from('é'));
      const cut = accent >= 0 ? accent + 1 : line.length >> 1;
      appendFileSync(paths[n], line.subarray(0, cut));
      appendFileSync(paths[n], line.subarray(cut));
    }
    await sleep(1);
  }
  console.log(`burst: ${appended} appends in ${Date.now() - started} ms across ${FILES} files`);

  const expected = {};
  for (let n = 0; n < FILES; n++) {
    const summary = JSON.parse(execFileSync(analyzePath, ['summary', paths[n]], { encoding: 'utf8' }));
    expected[`burst-${n}`] = [summary.turnCount, tokens(summary.totalTokens)];
  }
  const settledBy = Date.now() + 60_000;
  let mismatched = [];
  do {
    await sleep(500);
    const lines = await run(shownLines);
    mismatched = Object.entries(expected).filter(([project, [turns, total]]) => {
      const match = /^(\d+) turns · .* · (\S+) tokens/.exec(lines[project] ?? '');
      return match === null || Number(match[1]) !== turns || match[2] !== total;
    });
  } while (mismatched.length > 0 && Date.now() < settledBy);
  console.log(
    mismatched.length === 0
      ? `burst: every session's turns and tokens match a fresh analysis`
      : `burst: ${mismatched.length} sessions differ from a fresh analysis: ${mismatched.map(([p]) => p).join(', ')}`,
  );
} finally {
  await page.close();
  server.child.kill('SIGTERM');
  home.remove();
}
