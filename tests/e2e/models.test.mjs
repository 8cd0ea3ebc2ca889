// End to end: the maker's published model list through fetch_url, in the page's start-up. A
// loopback server stands in for the maker's address; prices show in the Overview's week cost.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { DAY, launchChromium, makeHome, REFUSED_MODELS_URL, startDevserver, transcript, writeTranscript } from './harness.mjs';

// The repository's published document, with one price changed so its figures differ from the
// built-in catalog's: a million input tokens of claude-opus-4-5 cost $5 built in, $7 published.
const document = JSON.parse(readFileSync(join(import.meta.dirname, '../../publish/models.json'), 'utf8'));
document.version += 1;
document.models.find((row) => row.match === 'claude-opus-4-5').inputPerMTok = 7;
const BUILT_IN_COST = '$5.00 est.';
const PUBLISHED_COST = '$7.00 est.';

let browser;
let server;
let home;
let listServer;
/** What the list server answers next: a status and a body. */
let answer;

before(async () => {
  home = makeHome();
  writeTranscript(home.path, 'alpha/one.jsonl', transcript('one', Date.now() - DAY, [{ input: 1_000_000, output: 0 }]).lines);
  listServer = createServer((request, response) => {
    response.writeHead(answer.status, { 'Content-Type': answer.type });
    response.end(answer.body);
  });
  await new Promise((resolve) => listServer.listen(0, '127.0.0.1', resolve));
  server = await startDevserver(home.path);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  listServer?.close();
  home?.remove();
});

const listUrl = () => `http://127.0.0.1:${listServer.address().port}/tallywise/models.json`;

/** The page (one origin, so one local storage) fetching its model list from `modelsUrl`. */
async function openPage(modelsUrl) {
  const address = new URL(server.url);
  address.searchParams.set('models-url', modelsUrl);
  const page = await browser.context.newPage();
  await page.goto(address.href);
  return page;
}

/** The week's cost once the history is on screen and no scan runs. */
async function weekCost(page, expected) {
  const week = page.locator('.panel', { has: page.getByRole('heading', { name: 'This week' }) });
  await week.getByText(expected, { exact: true }).waitFor({ timeout: 60_000 });
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached' });
  return week.getByText(/ est\.$/).textContent();
}

const stored = (page) =>
  page.evaluate(() => [localStorage.getItem('tallywise:models-published'), localStorage.getItem('tallywise:models-published-ts')]);

describe('the published model list', () => {
  test('with nothing stored and nothing reachable, prices come from the built-in catalog', async () => {
    const page = await openPage(REFUSED_MODELS_URL);
    assert.equal(await weekCost(page, BUILT_IN_COST), BUILT_IN_COST);
    assert.deepEqual(await stored(page), [null, null]);
    await page.close();
  });

  test('a reachable list prices the history and is stored for offline starts', async () => {
    answer = { status: 200, type: 'application/json', body: JSON.stringify(document, null, 2) };
    const before = Date.now();
    const page = await openPage(listUrl());
    assert.equal(await weekCost(page, PUBLISHED_COST), PUBLISHED_COST);
    const [text, ts] = await stored(page);
    assert.equal(text, JSON.stringify(document));
    assert.ok(Number(ts) >= before && Number(ts) <= Date.now(), ts);
    await page.close();
  });

  for (const [what, url, reply] of [
    ['unreachable', REFUSED_MODELS_URL, null],
    ['answering with an error page', null, { status: 404, type: 'text/html', body: '<html><h1>Not Found</h1></html>' }],
    ['answering with an invalid list', null, { status: 200, type: 'application/json', body: '{"version":1,"models":[]}' }],
  ]) {
    test(`a list server ${what} leaves the stored copy in use, silently`, async () => {
      if (reply !== null) answer = reply;
      const page = await openPage(url ?? listUrl());
      assert.equal(await weekCost(page, PUBLISHED_COST), PUBLISHED_COST);
      assert.equal((await stored(page))[0], JSON.stringify(document));
      assert.equal(await page.getByText(/models\.json|Not Found/).count(), 0, 'no failure is shown');
      await page.close();
    });
  }
});
