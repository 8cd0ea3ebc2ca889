// End to end: the Learn view's texts as the user reads them, its rule panels from the coaching
// rules' own registry (through engine.wasm), over an empty history.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium, makeHome, startDevserver } from './harness.mjs';

// Each rule's id, name and Learn paragraph, in registry order.
const RULES = [
  ['R1', 'Cache-cold restart', 'Starting a fresh session in the same project minutes after closing one throws away the prompt cache. The new session re-reads and re-caches all that context at full write price. Resume instead: open the Claude Code panel in VS Code and pick the previous session from the session history (the clock icon), so the warm cache is reused.'],
  ['R2', 'Marathon session', 'Once your context is more than ~70% full, every single reply drags all of it along — you pay to re-send a small city of tokens per turn. Use /compact at natural checkpoints, or finish the task and start the next one in a fresh session.'],
  ['R3', 'The mega-paste', 'Pasting a huge blob (a log file, a big source file, a data dump) into the prompt bloats every turn after it. Save the blob as a file and tell Claude to read it — file reads get cached, and Claude can read just the relevant parts.'],
  ['R4', 'Never compacts', '/compact summarizes the conversation so far and frees most of the context window while keeping what matters. /clear wipes it for a fresh start. If you never use either, long sessions just grind toward the context limit at maximum cost.'],
  ['R5', 'Cold-cache idling', 'The prompt cache usually expires after ~5 minutes of inactivity. Walk away mid-session and the next message rebuilds the cache at full write price. Batch your interactions; if you know you are leaving for a while, finish the thought first.'],
  ['R6', 'Kitchen-sink session', 'One session that spans your whole day — bug fix, then a report, then some emails — carries every earlier topic as expensive dead weight, and the mixed context makes answers worse. Unrelated task, new session. Every time.'],
  ['R7', 'No subagent use', 'Big searches and bulk file reading can run in a subagent — a side conversation whose junk output never lands in your main context. If you never use them, your main session absorbs every tool dump. Ask Claude to "use a subagent to search/explore" for read-heavy work.'],
];

const INTRO = [
  'Every message you send re-sends everything in the conversation so far — files Claude read, tool output, old questions. That pile is the context. You pay for it on every turn.',
  'The prompt cache makes repeats ~90% cheaper: content Claude has seen recently is re-read at a tenth of the price. But the cache expires after ~5 minutes of silence, and starting a fresh session tab in the Claude Code VS Code panel starts from zero. Almost every rule below is really about one of two things: keep your context small and keep your cache warm.',
];

const CHEAT_SHEET = [
  '/compact — summarize the session so far, free most of the window',
  '/clear — wipe the context for a fresh start in the same tab',
  'Click the session history (clock icon) in the Claude Code VS Code panel to resume a previous session — keeps the cache warm',
  'One task per session tab — close the tab and open a fresh one when you pivot',
  '"use a subagent to search for …" — keeps bulk output out of your context',
  '"read the file <name>" — instead of pasting its content',
];

let browser;
let server;
let home;

before(async () => {
  home = makeHome();
  server = await startDevserver(home.path);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

test('the Learn view explains tokens, lists the seven rules in registry order and ends with the cheat sheet', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByRole('heading', { name: 'No Claude Code sessions found' }).waitFor();
  await page.getByRole('button', { name: 'Learn', exact: true }).click();

  const intro = page.locator('.panel', { has: page.getByRole('heading', { level: 2, name: 'How tokens actually work (60-second version)' }) });
  assert.deepEqual(await intro.locator('p').allTextContents(), INTRO);
  assert.deepEqual(await intro.locator('em').allTextContents(), ['everything']);
  assert.deepEqual(await intro.locator('strong').allTextContents(), ['context', 'prompt cache', 'keep your context small', 'keep your cache warm']);

  const headings = page.getByRole('heading', { level: 3 });
  assert.deepEqual(await headings.allTextContents(), [...RULES.map(([id, name]) => `${id} — ${name}`), 'Cheat sheet']);
  for (const [id, name, summary] of RULES) {
    const panel = page.locator('.panel', { has: page.getByRole('heading', { level: 3, name: `${id} — ${name}` }) });
    assert.equal(await panel.locator('p').textContent(), summary);
  }
  const accent = await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--accent').trim());
  const ruleColour = await headings.first().evaluate((h) => getComputedStyle(h).color);
  const sheetColour = await headings.last().evaluate((h) => getComputedStyle(h).color);
  assert.equal(ruleColour, hexToRgb(accent));
  assert.notEqual(sheetColour, ruleColour);

  const sheet = page.locator('.panel', { has: page.getByRole('heading', { level: 3, name: 'Cheat sheet' }) });
  const [vsCode, terminal] = [sheet.getByRole('list').first(), sheet.getByRole('list').last()];
  assert.deepEqual(await vsCode.getByRole('listitem').allTextContents(), CHEAT_SHEET);
  assert.deepEqual(await vsCode.locator('code').allTextContents(), ['/compact', '/clear']);
  await sheet.getByRole('heading', { level: 4, name: 'In a terminal' }).waitFor();
  assert.deepEqual(await terminal.locator('code').allTextContents(), ['claude --resume', 'claude --continue', '/compact', '/clear']);
  assert.deepEqual(await sheet.locator('strong').allTextContents(), ['session history']);
  assert.equal(await sheet.locator('name').count(), 0, '<name> is text, not an element');
  await page.close();
});

function hexToRgb(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}
