// End to end: Sessions, a detail and back again with the keyboard alone, in headless Chromium
// over a fixture home.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { servedFourSessions } from './harness.mjs';

const served = servedFourSessions();

const openPage = (viewport) => served.openPage(viewport);

/** What has the keyboard: its tag, its class and its text. */
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return { tag: element.tagName, className: element.className, text: element.textContent, path: element.dataset.path };
  });

/** Presses Tab until `wanted` holds of what has the keyboard; fails after 40 presses. */
async function tabTo(page, wanted) {
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    if (wanted(await focused(page))) return;
  }
  assert.fail('never reached with Tab');
}

test('Sessions, a session and back with the keyboard alone, the filter and the sort kept', async () => {
  const page = await openPage();
  await tabTo(page, (f) => f.text === 'Sessions');
  await page.keyboard.press('Enter');
  assert.equal(await page.getByRole('button', { name: 'Sessions', exact: true }).getAttribute('aria-current'), 'page');

  await tabTo(page, (f) => f.tag === 'INPUT');
  await page.keyboard.type('beta');
  await page.getByText('2 of 4').waitFor();
  await tabTo(page, (f) => f.tag === 'BUTTON' && f.text === 'Tokens');
  await page.keyboard.press('Space');
  assert.equal(await page.getByRole('columnheader', { name: 'Tokens' }).getAttribute('aria-sort'), 'descending');

  await tabTo(page, (f) => f.tag === 'TR');
  const row = await focused(page);
  await page.keyboard.press('Enter');
  await page.locator('.session-detail h2:focus').waitFor();
  const heading = await focused(page);
  assert.equal(heading.tag, 'H2');
  assert.match(heading.text, /^beta \/ /);

  await page.keyboard.press('Escape');
  await page.locator('tr.session-row:focus').waitFor();
  assert.equal((await focused(page)).path, row.path);
  assert.equal(await page.getByPlaceholder('Filter by project or session id…').inputValue(), 'beta');
  assert.equal(await page.getByRole('columnheader', { name: 'Tokens' }).getAttribute('aria-sort'), 'descending');
  await page.close();
});
