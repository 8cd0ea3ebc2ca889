// End to end: the usage window over a history whose current window has used 80% of a 5-hour
// limit set beforehand. The Live Coach's panel and the Overview's strip show it, the bar is in
// --warn and a desktop warning goes out; a live session then carries it past 90%: the bar
// turns --bad and a second warning follows. The dev server keeps the notifications in a file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { DAY, MINUTE, launchChromium, makeHome, openScannedPage, startDevserver, transcript, writeTranscript } from './harness.mjs';

const now = Date.now();
// Four calls of 2,000 tokens, half an hour apart, the last ten minutes ago: 8,000 of 10,000.
const turn = { input: 1_500, output: 500, gapMs: 30 * MINUTE };
const LIMIT = 10_000;

let home;
let server;
let browser;
let page;
let livePath;
let noticesPath;

function notices() {
  if (!existsSync(noticesPath)) return [];
  return readFileSync(noticesPath, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

async function noticeTitled(title) {
  for (let i = 0; i < 100 && !notices().some((n) => n.title === title); i++) await sleep(200);
  assert.ok(notices().some((n) => n.title === title), `no notification "${title}" among ${JSON.stringify(notices())}`);
}

/** The colour a CSS variable of the theme stands for, as computed styles give it. */
async function themeColour(variable) {
  return page.evaluate((name) => {
    const probe = document.createElement('span');
    probe.style.color = `var(${name})`;
    document.body.append(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  }, variable);
}

async function barColour() {
  const meter = page.getByRole('meter', { name: '5-hour limit used' });
  return meter.evaluate((element) => getComputedStyle(element.firstElementChild).backgroundColor);
}

before(async () => {
  home = makeHome();
  noticesPath = join(home.path, 'notices.jsonl');
  writeTranscript(home.path, 'app/old00000-0000.jsonl', transcript('old00000-0000', now - 2 * DAY, [{}]).lines);
  livePath = writeTranscript(home.path, 'app/work0000-0000.jsonl', transcript('work0000-0000', now - 100 * MINUTE - 5_000, [turn, turn, turn, turn]).lines);
  server = await startDevserver(home.path, undefined, ['--notices-path', noticesPath]);
  browser = await launchChromium();
  const settings = { usageLimits: { window: { amount: LIMIT, unit: 'tokens' }, week: null } };
  await browser.context.addInitScript((text) => localStorage.setItem('tallywise:settings', text), JSON.stringify(settings));
  page = await openScannedPage(browser, server.url);
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

test('the Overview sums the current window up in one line', async () => {
  await page.getByText(/^8000 tokens · \$[\d.]+ · 80% of your limit · resets in \d+h \d+m \(\d\d:\d\d\)$/).waitFor();
});

test('the Live Coach shows the window against its limit in --warn, and the desktop hears of 75%', async () => {
  await page.getByRole('button', { name: 'Live Coach' }).click();
  await page.getByRole('heading', { name: 'Usage window' }).waitFor();
  const meter = page.getByRole('meter', { name: '5-hour limit used' });
  assert.equal(await meter.getAttribute('aria-valuenow'), '80');
  assert.equal(await barColour(), await themeColour('--warn'));
  await page.getByText(/^Projected to reach your limit at \d\d:\d\d$/).waitFor();
  await page.getByText(/^Used most by:/).getByRole('button', { name: /app$/ }).waitFor();
  await noticeTitled('5-hour window 75% used');
});

test('a live session carries the window past 90%: the bar turns --bad and the desktop hears of it once', async () => {
  // Prompts until the tracker follows the file, then a reply of 1,500 tokens: 9,500 of 10,000.
  const prompt = () =>
    `${JSON.stringify({ type: 'user', sessionId: 'work0000-0000', timestamp: new Date().toISOString(), message: { role: 'user', content: 'go on' } })}\n`;
  for (let i = 0; i < 50 && (await page.getByText(/^\d+ turns · /).count()) === 0; i++) {
    appendFileSync(livePath, prompt());
    await sleep(300);
  }
  const reply = {
    type: 'assistant',
    sessionId: 'work0000-0000',
    timestamp: new Date().toISOString(),
    message: { id: 'msg_live', role: 'assistant', model: 'claude-opus-4-5-20251101', content: [{ type: 'text', text: 'Done.' }], usage: { input_tokens: 1_000, output_tokens: 500 } },
  };
  appendFileSync(livePath, `${JSON.stringify(reply)}\n`);
  const meter = page.getByRole('meter', { name: '5-hour limit used' });
  await page.waitForFunction(() => document.querySelector('[role=meter]')?.getAttribute('aria-valuenow') === '95', null, { timeout: 15_000 });
  assert.equal(await meter.getAttribute('aria-valuenow'), '95');
  assert.equal(await barColour(), await themeColour('--bad'));
  await noticeTitled('5-hour window 90% used');
  assert.equal(notices().filter((n) => n.title === '5-hour window 75% used').length, 1);
});

test('the past windows list every window newest first', async () => {
  await page.getByRole('button', { name: 'Past windows' }).click();
  const rows = page.getByRole('table', { name: 'Past usage windows, newest first' }).getByRole('row');
  await rows.nth(2).waitFor();
  assert.equal(await rows.count(), 3);
  // The current window with the live reply (8,000 + 1,500 tokens), then the one two days back.
  assert.match(await rows.nth(1).textContent(), /9500/);
  assert.match(await rows.nth(2).textContent(), /600/);
});
