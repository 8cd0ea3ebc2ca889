// End to end: the Live Coach through the dev server in headless Chromium while a transcript in
// the fixture home grows line by line, each line written in pieces that split it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchChromium, makeHome, startDevserver, writeTranscript } from './harness.mjs';

const MODEL = 'claude-opus-4-5-20251101';
const SESSION = 'live0000-0000';

/** Turn i's prompt and reply, stamped just now; the reply spends 1,000 + i tokens. */
function turnLines(i) {
  const at = new Date().toISOString();
  return [
    { type: 'user', sessionId: SESSION, entrypoint: 'cli', timestamp: at, message: { role: 'user', content: `step ${i}` } },
    {
      type: 'assistant',
      sessionId: SESSION,
      timestamp: at,
      message: {
        id: `msg_${i}`,
        role: 'assistant',
        model: MODEL,
        content: [{ type: 'text', text: 'Done.' }],
        usage: { input_tokens: 1_000 + i, output_tokens: 0, cache_read_input_tokens: 0, cache_creation_input_tokens: 0 },
      },
    },
  ].map((line) => `${JSON.stringify(line)}\n`);
}

let browser;
let server;
let home;
let page;
let path;

before(async () => {
  home = makeHome();
  path = writeTranscript(home.path, `app/${SESSION}.jsonl`, []);
  server = await startDevserver(home.path);
  browser = await launchChromium();
  page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByRole('button', { name: 'Live Coach' }).click();
});

after(async () => {
  await browser?.close();
  server?.child.kill();
  home?.remove();
});

const sessionLine = () => page.getByText(/^\d+ turns · /);

test('waits for a live session until a transcript changes', async () => {
  await page.getByRole('heading', { name: 'Waiting for a live session…' }).waitFor();
});

test('follows every complete line written in pieces, and only complete lines', async () => {
  let tokens = 0;
  for (let i = 1; i <= 3; i++) {
    for (const line of turnLines(i)) {
      const cut = Math.floor(line.length / 2);
      appendFileSync(path, line.slice(0, cut));
      await sleep(150);
      appendFileSync(path, line.slice(cut));
      if (line.includes('"assistant"')) tokens += 1_000 + i;
    }
    await page.getByText(new RegExp(`^${i} turns · .* · ${tokens} tokens`)).waitFor({ timeout: 10_000 });
  }
  // Half a line more changes nothing shown.
  const half = turnLines(4)[0];
  appendFileSync(path, half.slice(0, 20));
  await sleep(1_000);
  assert.match(await sessionLine().textContent(), new RegExp(`^3 turns · .* · ${tokens} tokens`));
  await page.getByRole('img', { name: 'context window' }).waitFor();
  await page.getByText(/^\(cli\)$/).waitFor();
});

test('counts the cache down once a second', async () => {
  const cache = page.getByText(/^Cache: warm \(\d+m \d+s left\)$/);
  const first = await cache.textContent();
  await page.waitForFunction(
    (before) => [...document.querySelectorAll('p')].some((p) => p.textContent.startsWith('Cache: ') && p.textContent !== before),
    first,
    { timeout: 5_000 },
  );
});
