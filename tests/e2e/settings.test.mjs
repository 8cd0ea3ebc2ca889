// End to end: the Settings view through the dev server in headless Chromium: rate edits into the
// stored settings and the rescan, the cost display, the reset with the model list unreachable,
// and the manual update check.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { DAY, devservers, launchChromium, makeHome, transcript, writeTranscript } from './harness.mjs';
import { startUpdateServer } from './release.mjs';

const PUBLISHED = JSON.parse(readFileSync(resolve(import.meta.dirname, '..', '..', 'publish', 'models.json'), 'utf8'));
const OPUS_INPUT = 'Claude Opus 4.5 Input';

let browser;
let home;
let releases;
let servers;

before(async () => {
  home = makeHome();
  servers = devservers(home.path);
  // A million input tokens on Claude Opus 4.5, nothing else: the session costs its input price.
  writeTranscript(home.path, 'alpha/s1.jsonl', transcript('s1', Date.now() - DAY, [{ input: 1_000_000, output: 0 }]).lines);
  releases = await startUpdateServer();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  servers?.stop();
  releases?.close();
  home?.remove();
});

/**
 * Settings in a page of a dev server of its own (a fresh origin, so fresh local storage),
 * recording the model list of every analysis and every listing the page asks the host for.
 */
async function openSettings(args = ['--update-endpoint', 'http://127.0.0.1:9/latest.json']) {
  const server = await servers.start(args);
  const page = await browser.context.newPage();
  const host = { analysedWith: [], listings: 0 };
  page.on('request', (request) => {
    const command = new URL(request.url()).pathname;
    if (command === '/ipc/summarize_transcripts') host.analysedWith.push(JSON.parse(request.postData()).models);
    if (command === '/ipc/list_transcripts_since') host.listings += 1;
  });
  await page.goto(server.url);
  await scanEnded(page);
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  return { page, host };
}

const scanEnded = (page) => page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('tallywise:settings')));
const opusRow = (models) => models.find((row) => row.name === 'Claude Opus 4.5');

/** Leaves the field, which commits its edit, and waits for it to be stored and for the rescan that follows. */
async function commit(page, field) {
  const before = await page.evaluate(() => localStorage.getItem('tallywise:settings'));
  await field.press('Tab');
  await page.waitForFunction((text) => localStorage.getItem('tallywise:settings') !== text, before);
  await scanEnded(page);
}

/** Waits for the Sessions view to show the session at `cost` (an in-place rescan may still be running), then returns to Settings. */
async function showsCost(page, cost) {
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByRole('cell', { name: cost, exact: true }).first().waitFor({ timeout: 10_000 });
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
}

test('a typed rate stays in memory until the field is left, then is stored as customised and the history re-priced without reading it again', async () => {
  const { page, host } = await openSettings();
  await showsCost(page, '$5.00');
  const input = page.getByRole('spinbutton', { name: OPUS_INPUT });
  assert.equal(await input.inputValue(), '5');

  const analyses = host.analysedWith.length;
  await input.fill('7.5');
  await page.waitForTimeout(300);
  assert.equal(await stored(page), null);
  assert.equal(host.analysedWith.length, analyses);

  await commit(page, input);
  const settings = await stored(page);
  assert.deepEqual([settings.modelsCustomized, opusRow(settings.models).inputPerMTok], [true, 7.5]);
  // One model's calls, one window: the stored summary is re-priced, not analysed again.
  await showsCost(page, '$7.50');
  assert.equal(host.analysedWith.length, analyses);

  // An emptied field is no price: stored as null and counted as 0.
  await page.getByRole('spinbutton', { name: OPUS_INPUT }).fill('');
  await commit(page, page.getByRole('spinbutton', { name: OPUS_INPUT }));
  assert.equal(opusRow((await stored(page)).models).inputPerMTok, null);
  assert.equal(await page.getByRole('spinbutton', { name: OPUS_INPUT }).inputValue(), '');
  await showsCost(page, '$0.00');
  await page.close();
});

test('the model filter narrows the rate rows, so the keyboard reaches a row and the reset without walking every field', async () => {
  const { page } = await openSettings();
  const rows = page.locator('table.rates tbody tr');
  const all = await rows.count();
  assert.ok(all > 5);
  await page.getByRole('searchbox', { name: 'Filter models' }).fill('opus 4.5');
  assert.deepEqual(await rows.locator('td:first-child').allTextContents(), ['Claude Opus 4.5']);
  await page.getByRole('spinbutton', { name: OPUS_INPUT }).focus();
  for (let i = 0; i < 6; i++) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Reset to published defaults');
  await page.getByRole('searchbox', { name: 'Filter models' }).fill('no such model');
  await page.getByText('No model matches “no such model”.').waitFor();
  await page.getByRole('searchbox', { name: 'Filter models' }).fill('');
  assert.equal(await rows.count(), all);
  await page.close();
});

test('switching the cost display stores it and hides the costs without a scan', async () => {
  const { page, host } = await openSettings();
  const [analyses, listings] = [host.analysedWith.length, host.listings];
  await page.getByRole('checkbox', { name: /^Show estimated dollar costs/ }).uncheck();
  assert.equal((await stored(page)).showCost, false);
  assert.equal(await page.getByRole('checkbox', { name: /^Show estimated dollar costs/ }).isChecked(), false);
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  assert.equal(await page.getByRole('cell', { name: /^\$/ }).count(), 0);
  assert.deepEqual([host.analysedWith.length, host.listings], [analyses, listings]);
  await page.close();
});

test('a reset with the model list unreachable and none stored restores the built-in catalog, not customised', async () => {
  const { page } = await openSettings();
  const input = page.getByRole('spinbutton', { name: OPUS_INPUT });
  await input.fill('-3'); // taken as typed
  await commit(page, input);
  assert.equal(opusRow((await stored(page)).models).inputPerMTok, -3);

  await page.getByRole('button', { name: 'Reset to published defaults' }).click();
  // The reset asks for the published list first; the rescan starts once that has failed.
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tallywise:settings')).modelsCustomized === false);
  await scanEnded(page);
  assert.deepEqual(await stored(page), { showCost: true, showSubagents: true, keepRemovedSessions: true, desktopNotifications: true, models: PUBLISHED.models, modelsCustomized: false, usageLimits: { window: null, week: null } });
  assert.equal(await page.getByRole('spinbutton', { name: OPUS_INPUT }).inputValue(), '5');
  await page.close();
});

test('the manual update check says “Checking…” while it runs, then what it found', async () => {
  const manifest = JSON.stringify({ version: '0.9.0', url: `${releases.base}/x.tar.gz`, signature: 'unused' });
  const cases = [
    { manifest, result: 'Tallywise 0.9.0 is available — use the banner above to install it.' },
    { manifest: null, result: "You're up to date (v0.2.3)." },
    { manifest: 'not json', result: 'Update check failed: Could not fetch a valid release JSON from the remote' },
  ];
  const { page } = await openSettings(['--update-endpoint', releases.endpoint]);
  await page.getByText("Tallywise checks for updates automatically on launch. You're running v0.2.3.", { exact: true }).waitFor();
  for (const { manifest: answer, result } of cases) {
    let release;
    releases.state.held = new Promise((done) => (release = done));
    releases.state.manifest = answer;
    await page.getByRole('button', { name: 'Check for updates' }).click();
    const checking = page.getByRole('button', { name: 'Checking…' });
    assert.equal(await checking.isDisabled(), true);
    release();
    // The result follows the button; a failure shows in the error panel above too.
    await page.getByText(result, { exact: true }).last().waitFor({ timeout: 10_000 });
    assert.equal(await page.getByRole('button', { name: 'Check for updates' }).isEnabled(), true);
  }
  releases.state.held = null;
  // The frame keeps the failed check too: the error panel shows above the view.
  await page.getByText('Update check failed: Could not fetch a valid release JSON from the remote', { exact: true }).first().waitFor();
  assert.equal(await page.getByText(/^Update check failed: /).count(), 2);
  await page.close();
});

test('a usage limit is stored once it is an amount above 0, and an empty field is no limit', async () => {
  const { page } = await openSettings();
  const field = page.getByRole('spinbutton', { name: '5-hour window limit', exact: true });
  await field.fill('-5');
  await field.press('Tab');
  await page.getByRole('alert').filter({ hasText: 'Enter an amount above 0, or leave the field empty for no limit.' }).waitFor();
  assert.equal(await stored(page), null);
  await field.fill('2000000');
  await field.press('Tab');
  await page.getByRole('combobox', { name: '5-hour window limit unit' }).selectOption('usd');
  assert.deepEqual((await stored(page)).usageLimits, { window: { amount: 2000000, unit: 'usd' }, week: null });
  await field.fill('');
  await field.press('Tab');
  assert.deepEqual((await stored(page)).usageLimits, { window: null, week: null });
  await page.close();
});

test('a rate being typed stays as typed while the view is drawn again, here for the published list arriving', async () => {
  // A model-list server that answers only when the test says so.
  let answer;
  const held = new Promise((resolve) => (answer = resolve));
  const list = createServer(async (request, response) => {
    await held;
    response.writeHead(200, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(PUBLISHED));
  });
  await new Promise((resolve) => list.listen(0, '127.0.0.1', resolve));
  try {
    const server = await servers.start(['--models-url', `http://127.0.0.1:${list.address().port}/models.json`]);
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await scanEnded(page);
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const input = page.getByRole('spinbutton', { name: OPUS_INPUT });
    await input.fill('7.5');
    answer();
    // Stored once fetched, then handed to the view.
    await page.waitForFunction(() => localStorage.getItem('tallywise:models-published') !== null);
    await page.waitForTimeout(300);
    assert.equal(await input.inputValue(), '7.5');
    await commit(page, input);
    assert.equal(opusRow((await stored(page)).models).inputPerMTok, 7.5);
    await page.close();
  } finally {
    list.close();
  }
});
