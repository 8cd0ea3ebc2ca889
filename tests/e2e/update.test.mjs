// End to end: the update banner and the update-error panel through the dev server's updater, in
// headless Chromium, against a loopback release server and a throw-away install tree.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { devservers, launchChromium, makeHome } from './harness.mjs';
import { makeInstallTree, publishRelease, startUpdateServer, versionOf } from './release.mjs';

const TABS = ['Overview', 'Sessions', 'Live Coach', 'Learn', 'Settings'];
// Release notes are the maker's text, but a page that ran them as markup would run anything.
const NOTES = '<b>Faster</b> scans & <img src="x" onerror="window.__ran = true">';
const REFUSED_ENDPOINT = 'http://127.0.0.1:9/latest.json';

let browser;
let home;
let scratch;
let releases;
let publicKey;
let servers;

before(async () => {
  home = makeHome();
  servers = devservers(home.path);
  mkdirSync(join(home.path, '.claude', 'projects'), { recursive: true });
  scratch = mkdtempSync(join(tmpdir(), 'tallywise-e2e-update-'));
  releases = await startUpdateServer();
  publicKey = publishRelease(scratch, releases, '0.9.0', NOTES);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  servers?.stop();
  releases?.close();
  home?.remove();
  rmSync(scratch, { recursive: true, force: true });
});

/** The page, recording every "Installing… N%" it shows. */
async function openPage(url) {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    window.__installing = [];
    new MutationObserver(() => {
      const shown = /Installing… (\d+)%/.exec(document.body?.textContent ?? '');
      if (shown !== null && window.__installing.at(-1) !== Number(shown[1])) window.__installing.push(Number(shown[1]));
    }).observe(document, { childList: true, subtree: true, characterData: true });
  });
  await page.goto(url);
  return page;
}

const banner = (page) => page.locator('.panel', { hasText: 'Tallywise 0.9.0 is available.' });
const underNavBar = (page) => page.locator('.frame > main > :first-child');

async function eachTab(page, check) {
  for (const label of TABS) {
    await page.getByRole('button', { name: label, exact: true }).click();
    await check(label);
  }
}

test('an offered update shows its banner on every tab, notes as text, and installs with progress before the restart', async () => {
  const installRoot = makeInstallTree(mkdtempSync(join(scratch, 'install-')), '0.2.3');
  const server = await servers.start(['--update-endpoint', releases.endpoint, '--update-pubkey', publicKey, '--install-dir', installRoot]);
  const page = await openPage(server.url);

  await banner(page).waitFor({ timeout: 30_000 });
  await eachTab(page, async () => {
    assert.equal(await underNavBar(page).textContent(), `Tallywise 0.9.0 is available. ${NOTES}Update & restart`);
  });
  assert.equal(await banner(page).locator('b, img').count(), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);

  const exited = new Promise((done) => server.child.once('exit', (code) => done(code)));
  await page.getByRole('button', { name: 'Update & restart' }).click();
  // The restart request ends the dev server as it ends the app.
  assert.equal(await exited, 0);
  assert.equal(versionOf(installRoot), '0.9.0');
  const shown = await page.evaluate(() => window.__installing);
  assert.equal(shown[0], 0);
  assert.deepEqual([...shown].sort((a, b) => a - b), shown, `percentages only rise: ${shown}`);
  assert.ok(shown.some((percent) => percent > 0 && percent < 100), `percentages on the way: ${shown}`);
  await page.close();
});

test('the start-up check’s failure floats over the page until dismissed; a check the user asks for shows its failure under the navigation bar on every tab', async () => {
  const refused = await servers.start(['--update-endpoint', REFUSED_ENDPOINT, '--update-pubkey', publicKey]);
  const page = await openPage(refused.url);
  const notice = page.getByRole('status').filter({ hasText: 'Update check failed: ' });
  await notice.waitFor({ timeout: 30_000 });
  assert.match(await notice.textContent(), /^Update check failed: .+ \(http:\/\/127\.0\.0\.1:9\/latest\.json\)×$/);
  // It takes no room in the page, so nothing under the pointer moves when it comes.
  assert.equal(await notice.evaluate((element) => getComputedStyle(element).position), 'fixed');
  await notice.getByRole('button', { name: 'Dismiss' }).click();
  await notice.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('button', { name: 'Check for updates' }).click();
  await eachTab(page, async () => {
    assert.match(await underNavBar(page).textContent(), /^Update check failed: .+ \(http:\/\/127\.0\.0\.1:9\/latest\.json\)$/);
  });
  await page.close();
});

test('a copy that cannot replace itself is told of the update, with no install button', async () => {
  // Without an install folder, as a package manager's copy.
  const noInstall = await servers.start(['--update-endpoint', releases.endpoint, '--update-pubkey', publicKey]);
  const page = await openPage(noInstall.url);
  await banner(page).waitFor({ timeout: 30_000 });
  assert.equal(await underNavBar(page).textContent(), `Tallywise 0.9.0 is available. ${NOTES}Update it with your package manager.`);
  assert.equal(await page.getByRole('button', { name: 'Update & restart' }).count(), 0);
  await page.close();
});

test('the tray’s check while the banner shows brings Overview forward and keeps the banner until the check ends', async () => {
  const server = await servers.start(['--update-endpoint', releases.endpoint, '--update-pubkey', publicKey]);
  const page = await openPage(server.url);
  await banner(page).waitFor({ timeout: 30_000 });
  await page.getByRole('button', { name: 'Settings', exact: true }).click();

  let release;
  releases.state.held = new Promise((done) => (release = done));
  const manifest = releases.state.manifest;
  releases.state.manifest = null; // the update is withdrawn meanwhile
  const before = releases.state.checks;
  // The page's event stream opens as it mounts; signal until a check has surely been asked for.
  for (let attempt = 0; attempt < 40 && releases.state.checks === before; attempt += 1) {
    server.child.kill('SIGUSR1');
    await page.waitForTimeout(250);
  }
  try {
    assert.ok(releases.state.checks > before, 'the tray’s request started a check');
    assert.ok(await page.locator('.nav .tab.active', { hasText: 'Overview' }).isVisible());
    assert.ok(await banner(page).isVisible());
  } finally {
    release();
    releases.state.held = null;
  }
  await banner(page).waitFor({ state: 'detached', timeout: 10_000 });
  releases.state.manifest = manifest;
  await page.close();
});
