// End to end: every view and state of the page as a screen reader meets it, checked by axe-core
// in headless Chromium: no violation of impact serious or critical.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { DAY, makeHome, servedFourSessions, startDevserver, transcript, writeTranscript } from './harness.mjs';

const axeSource = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const served = servedFourSessions();

/** The serious and critical violations axe finds on the page as it stands, one line each. */
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  return found;
}

test('every view and state has no serious or critical accessibility violation', async () => {
  const page = await served.browser.context.newPage();
  await page.goto(served.server.url);
  const seen = {};
  seen.loading = await violations(page);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  seen.overview = await violations(page);
  for (const view of ['Sessions', 'Live Coach', 'Learn', 'Settings']) {
    await page.getByRole('button', { name: view, exact: true }).click();
    seen[view] = await violations(page);
  }
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.locator('tbody tr.session-row').first().click();
  seen.detail = await violations(page);
  for (const [state, list] of Object.entries(seen)) assert.deepEqual(list, [], state);
  await page.close();
});

test('the 30-day chart reads as a sentence and a table, and as a sentence alone when it has nothing to draw', async () => {
  const page = await served.browser.context.newPage();
  await page.goto(served.server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  const month = page.locator('.month-panel');
  await month.getByText(/tokens in the last 30 days; the busiest day, /).waitFor();
  await month.getByRole('button', { name: 'Show as table' }).click();
  assert.equal(await month.locator('.chart-table tbody tr').count(), 30);
  assert.equal(await month.getByRole('button', { name: 'Hide table' }).getAttribute('aria-expanded'), 'true');
  await page.close();

  // A history whose last session ended 40 days ago.
  const quiet = makeHome();
  const ended = transcript('quiet000-0000', served.now - 40 * DAY, [{}, {}]);
  writeTranscript(quiet.path, 'alpha/quiet000-0000.jsonl', ended.lines);
  const quietServer = await startDevserver(quiet.path);
  try {
    const quietPage = await served.browser.context.newPage();
    await quietPage.goto(quietServer.url);
    await quietPage.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
    const last = new Date(ended.endMs);
    const day = `${last.getDate()} ${last.toLocaleString('en-US', { month: 'short' })}`;
    const year = last.getFullYear() === new Date(served.now).getFullYear() ? '' : ` ${last.getFullYear()}`;
    await quietPage.getByText(`No usage in the last 30 days. Your last session was on ${day}${year}.`).waitFor();
    assert.equal(await quietPage.locator('.daily-chart').count(), 0);
    await quietPage.close();
  } finally {
    quietServer.child.kill('SIGTERM');
    quiet.remove();
  }
});
