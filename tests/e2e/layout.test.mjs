// End to end: the Sessions table in a window 800 px wide, in headless Chromium over a fixture
// home: its header cells apart, Project readable, and no sideways scroll of the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DAY, MINUTE, launchChromium, makeHome, repeat, startDevserver, transcript, writeTranscript } from './harness.mjs';

let browser;
let server;
let home;
const now = Date.now();

before(async () => {
  home = makeHome();
  const write = (relative, { lines }) => writeTranscript(home.path, relative, lines);
  write('alpha/old00000-0000.jsonl', transcript('old00000-0000', now - 10 * DAY, repeat(3, { cacheRead: 20_000, cacheWrite: 2_000 })));
  write('beta/paste000-0000.jsonl', transcript('paste000-0000', now - 2 * DAY, [{ prompt: 20_000 }, {}], 'claude-vscode'));
  write('beta/cold0000-0000.jsonl', transcript('cold0000-0000', now - 3 * DAY, [{}, {}, { gapMs: 10 * MINUTE, cacheWrite: 25_000 }, {}]));
  write('gamma/long0000-0000.jsonl', transcript('long0000-0000', now - DAY, repeat(10, { output: 800, cacheRead: 148_000, cacheWrite: 1_900 })));
  server = await startDevserver(home.path);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

async function openPage(viewport = { width: 1200, height: 800 }) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  return page;
}

test('at 800 px the Sessions table keeps its header cells apart and the page does not scroll sideways', async () => {
  const page = await openPage({ width: 800, height: 700 });
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('4 of 4').waitFor();
  const layout = await page.evaluate(() => ({
    pageScrolls: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    cells: [...document.querySelectorAll('.sessions-table th')]
      .map((th) => th.getBoundingClientRect())
      .filter((box) => box.width > 0)
      .map((box) => ({ left: box.left, right: box.right })),
    project: document.querySelector('.sessions-table th.col-project').getBoundingClientRect().width,
  }));
  assert.equal(layout.pageScrolls, false);
  for (let i = 1; i < layout.cells.length; i++) assert.ok(layout.cells[i].left >= layout.cells[i - 1].right - 0.5, `header ${i} overlaps`);
  assert.ok(layout.project >= 150, `Project is ${layout.project} px wide`);
  await page.close();
});
