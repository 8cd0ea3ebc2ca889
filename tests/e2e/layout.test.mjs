// End to end: the Sessions table in a window 800 px wide, in headless Chromium over a fixture
// home: its header cells apart, Project readable, and no sideways scroll of the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servedFourSessions } from './harness.mjs';

const served = servedFourSessions();

const openPage = (viewport) => served.openPage(viewport);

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
