// End to end: the page (app frame, history scan, analysis cache, engine.wasm) through
// tallywise-devserver over fixture homes, in Debian's headless Chromium.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, chmodSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, makeHome, startDevserver, writeTranscript } from './harness.mjs';

const TABS = ['Overview', 'Sessions', 'Live Coach', 'Learn', 'Settings'];
const LEARN_HEADING = 'How tokens actually work (60-second version)';
const EMPTY_TEXT =
  'Tallywise reads ~/.claude/projects. Use Claude Code at least once (in VS Code or a terminal) and press ↻.';

/** One prompt and one priced reply, as Claude Code writes them. */
function exchange(sessionId, iso, { entrypoint = 'cli', model = 'claude-opus-4-5-20251101' } = {}) {
  const at = new Date(iso);
  const later = new Date(at.getTime() + 5_000).toISOString();
  return [
    JSON.stringify({ type: 'user', sessionId, entrypoint, timestamp: at.toISOString(), message: { role: 'user', content: 'Explain the cache' } }),
    JSON.stringify({
      type: 'assistant',
      sessionId,
      timestamp: later,
      message: {
        id: `msg_${sessionId}_${at.getTime()}`,
        role: 'assistant',
        model,
        content: [{ type: 'text', text: 'It keeps the prompt prefix for five minutes.' }],
        usage: { input_tokens: 10, output_tokens: 200, cache_read_input_tokens: 5_000, cache_creation_input_tokens: 1_000, cache_creation: { ephemeral_5m_input_tokens: 1_000, ephemeral_1h_input_tokens: 0 } },
      },
    }),
  ];
}

let browser;
const servers = [];

async function serve(home) {
  const server = await startDevserver(home.path);
  servers.push({ server, home });
  return server.url;
}

/** The paths of every transcript `page` asks the host to analyse from now on, as they are asked. */
function analysedPaths(page) {
  const paths = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/ipc/summarize_transcripts') {
      paths.push(...JSON.parse(request.postData()).entries.map((entry) => entry.path));
    }
  });
  return paths;
}

/**
 * Opens the page, recording from the first drawing which content panel showed and every
 * transcript the page asked the host to analyse.
 */
async function openPage(url) {
  const page = await browser.context.newPage();
  const reads = analysedPaths(page);
  await page.addInitScript(() => {
    window.__panels = [];
    new MutationObserver(() => {
      const shown = document.querySelector('.frame > main > :last-child')?.className;
      if (shown !== undefined && window.__panels.at(-1) !== shown) window.__panels.push(shown);
    }).observe(document, { childList: true, subtree: true, attributes: true });
  });
  await page.goto(url);
  return { page, reads };
}

const content = (page) => page.locator('.frame > main > :last-child');
const scanEnded = (page) => page.locator('.loading-panel').waitFor({ state: 'detached', timeout: 60_000 });

async function rescan(page) {
  await page.getByTitle('Rescan transcripts').click();
  await scanEnded(page);
}

/**
 * The store's records once `done` holds of them, or as they are after 10 s: the per-file
 * records are written in batches after the scan has shown its result.
 */
async function storedOnce(page, done) {
  let records = new Map();
  for (const deadline = Date.now() + 10_000; Date.now() < deadline; await new Promise((wait) => setTimeout(wait, 50))) {
    records = new Map(await storedRecords(page));
    if (done(records)) break;
  }
  return records;
}

/** The store's records, as the page wrote them to IndexedDB. */
function storedRecords(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('keyval-store');
        open.onsuccess = () => {
          const store = open.result.transaction('keyval').objectStore('keyval');
          const keys = store.getAllKeys();
          const values = store.getAll();
          values.onsuccess = () => {
            resolve(keys.result.map((key, i) => [key, values.result[i]]));
            open.result.close();
          };
          values.onerror = () => reject(values.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
}

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  for (const { server, home } of servers) {
    server.child.kill('SIGTERM');
    home.remove();
  }
});

describe('over a history', () => {
  let url;
  let home;
  const paths = {};

  before(async () => {
    home = makeHome();
    paths.a = writeTranscript(home.path, 'alpha/a.jsonl', exchange('a', '2026-03-01T10:00:00Z'));
    paths.b = writeTranscript(home.path, 'beta/b.jsonl', [...exchange('b', '2026-03-02T10:00:00Z'), ...exchange('b', '2026-03-02T11:00:00Z')]);
    paths.sdk = writeTranscript(home.path, 'beta/sdk.jsonl', exchange('sdk', '2026-03-03T10:00:00Z', { entrypoint: 'sdk-py' }));
    url = await serve(home);
  });

  test('the first scan reads every transcript once and stores its summary under its path', async () => {
    const { page, reads } = await openPage(url);
    await scanEnded(page);
    assert.deepEqual(await page.evaluate(() => window.__panels), ['panel muted loading-panel', 'overview']);
    assert.deepEqual(reads.sort(), Object.values(paths).sort());

    // Beside the summaries, the history's cut into usage windows.
    const expectedKeys = ['history', 'history:subagents', 'usage', ...Object.values(paths).map((p) => `s:${p}`)].sort();
    const records = await storedOnce(page, (stored) => stored.size >= expectedKeys.length);
    assert.deepEqual([...records.keys()].sort(), expectedKeys);
    const history = records.get('history');
    assert.equal(history.analysisKey, records.get(`s:${paths.b}`).analysisKey);
    assert.deepEqual(history.summaries.map((s) => s.path).sort(), Object.values(paths).sort());
    const b = records.get(`s:${paths.b}`);
    assert.match(b.analysisKey, /^\{"summaryVersion":\d+,"models":\[\{"match":"claude-fable-5",.*\],"config":\{"megaPasteChars":15000,/);
    assert.equal(b.summary.sessionId, 'b');
    assert.equal(b.summary.turnCount, 2);
    assert.equal(b.summary.startTs, Date.parse('2026-03-02T10:00:00Z'));
    assert.equal(records.get(`s:${paths.sdk}`).summary.entrypoint, 'sdk-py');
    await page.close();
  });

  test('the first drawing is the navigation bar over the loading panel, before engine.wasm has arrived', async () => {
    const page = await browser.context.newPage();
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let engineFetches = 0;
    await page.route('**/engine.wasm', async (route) => {
      engineFetches += 1;
      await held;
      await route.continue();
    });
    await page.goto(url);
    await content(page).getByText('Reading your Claude Code history…').waitFor({ timeout: 10_000 });
    assert.deepEqual(await page.locator('.nav .tab').allTextContents(), TABS);
    // A tab chosen while the engine loads is the one shown once the history is in.
    await page.getByRole('button', { name: 'Sessions', exact: true }).click();
    release();
    await scanEnded(page);
    assert.equal(engineFetches, 1, 'the fetch the page starts in its head is the one its script compiles');
    assert.deepEqual(await page.locator('.nav .tab.active').allTextContents(), ['Sessions']);
    await page.getByPlaceholder('Filter by project or session id…').waitFor({ timeout: 5_000 });
    await page.close();
  });

  test('a rescan serves unchanged files from the store and reads a grown one again from 0', async () => {
    const { page, reads } = await openPage(url);
    await scanEnded(page);
    assert.deepEqual(reads, []);

    appendFileSync(paths.a, `${exchange('a', '2026-03-01T12:00:00Z').join('\n')}\n`);
    await rescan(page);
    assert.deepEqual(reads, [paths.a]);
    const records = await storedOnce(page, (stored) => stored.get(`s:${paths.a}`)?.summary.turnCount === 2);
    assert.equal(records.get(`s:${paths.a}`).summary.turnCount, 2);

    await rescan(page);
    assert.equal(reads.length, 1);
    await page.close();
  });

  test('the navigation bar holds the logo, the five tabs in order and the rescan button', async () => {
    const { page } = await openPage(url);
    await scanEnded(page);
    assert.equal(await page.locator('.nav .logo').textContent(), 'Tallywise');
    assert.deepEqual(await page.locator('.nav .tab').allTextContents(), TABS);
    assert.equal(await page.getByTitle('Rescan transcripts').textContent(), '↻');

    // What each tab's view shows first.
    const marks = {
      Overview: page.getByRole('heading', { name: 'Hygiene Score' }),
      Sessions: page.getByPlaceholder('Filter by project or session id…'),
      'Live Coach': page.getByRole('heading', { name: 'Waiting for a live session…' }),
      Learn: page.getByRole('heading', { name: LEARN_HEADING }),
      Settings: page.getByRole('heading', { name: 'Display' }),
    };
    for (const label of TABS) {
      await page.getByRole('button', { name: label, exact: true }).click();
      assert.deepEqual(await page.locator('.nav .tab.active').allTextContents(), [label]);
      await marks[label].waitFor({ timeout: 5_000 });
    }
    await page.close();
  });
});

test('transcripts that cannot be read cost only themselves: the history shows with a notice naming each', async () => {
  const home = makeHome();
  const projects = join(home.path, '.claude', 'projects');
  writeTranscript(home.path, 'alpha/a.jsonl', exchange('a', '2026-03-01T10:00:00Z'));
  writeTranscript(home.path, 'beta/b.jsonl', exchange('b', '2026-03-02T10:00:00Z'));
  const lines = `${exchange('x', '2026-03-01T10:00:00Z').join('\n')}\n`;
  // Listed, so that it is named, but it leads nowhere.
  symlinkSync(join(home.path, 'gone.jsonl'), join(projects, 'alpha', 'escape.jsonl'));
  // A name that is not UTF-8 is listed with U+FFFD in place of its byte, a name no file has.
  writeFileSync(Buffer.from(join(projects, 'alpha', 'latin1-\xe9.jsonl'), 'latin1'), lines);
  const unreadable = [
    ['escape.jsonl', 'path not found: '],
    ['latin1-\ufffd.jsonl', 'path not found: '],
  ];
  // Permissions bind everyone but root, who reads the file anyway.
  if (process.getuid() !== 0) {
    chmodSync(writeTranscript(home.path, 'beta/locked.jsonl', [lines]), 0o000);
    unreadable.push(['locked.jsonl', '']);
  }
  const { page } = await openPage(await serve(home));
  await scanEnded(page);

  const notice = page.locator('details', { hasText: `${unreadable.length} transcripts could not be read` });
  await notice.locator('summary').click();
  const named = await notice.locator('li').allTextContents();
  assert.equal(named.length, unreadable.length);
  for (const [name, reason] of unreadable) {
    assert.ok(named.some((line) => line.includes(`${name} — ${reason}`)), `${name} — ${reason} in ${named.join('\n')}`);
  }
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('2 of 2').waitFor({ timeout: 10_000 });
  assert.equal(await page.locator('.error-panel').count(), 0);
  await page.close();
});

test('a damaged analysis store costs no history: the store is made anew when it can be, left off when it cannot', async () => {
  const home = makeHome();
  const paths = [
    writeTranscript(home.path, 'alpha/a.jsonl', exchange('a', '2026-03-01T10:00:00Z')),
    writeTranscript(home.path, 'beta/b.jsonl', exchange('b', '2026-03-02T10:00:00Z')),
  ];
  // The store belongs to the page's origin, port included: one server for every start.
  const url = await serve(home);
  /** Starts the browser over `profile`; the history must show whole. Resolves with the files analysed. */
  const start = async (profile) => {
    const kept = await launchChromium({ profile });
    const page = await kept.context.newPage();
    const reads = analysedPaths(page);
    await page.goto(url);
    await scanEnded(page);
    await page.getByRole('button', { name: 'Sessions', exact: true }).click();
    await page.getByText('2 of 2').waitFor({ timeout: 10_000 });
    assert.equal(await page.locator('.error-panel').count(), 0);
    await kept.close();
    return reads.sort();
  };
  const damages = [
    // Its files overwritten with garbage: deleted and made anew, then serving the next start.
    { damage: (store) => readdirSync(store).forEach((name) => writeFileSync(join(store, name), 'not a database')), healed: true },
    // Its folder replaced by a file, which nothing of the page's can delete: off, every start.
    { damage: (store) => { rmSync(store, { recursive: true }); writeFileSync(store, 'not a database'); }, healed: false },
  ];
  for (const { damage, healed } of damages) {
    const profile = mkdtempSync(join(tmpdir(), 'tallywise-e2e-chromium-'));
    try {
      assert.deepEqual(await start(profile), paths);
      const stores = join(profile, 'Default', 'IndexedDB');
      damage(join(stores, readdirSync(stores).find((name) => name.endsWith('.indexeddb.leveldb'))));
      assert.deepEqual(await start(profile), paths);
      assert.deepEqual(await start(profile), healed ? [] : paths);
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  }
});

test('an empty history shows the empty-history panel on Overview and Sessions only', async () => {
  const home = makeHome();
  mkdirSync(join(home.path, '.claude', 'projects', 'empty-project'), { recursive: true });
  const { page } = await openPage(await serve(home));
  await scanEnded(page);

  for (const label of TABS) {
    await page.getByRole('button', { name: label, exact: true }).click();
    const shown = content(page);
    if (label === 'Overview' || label === 'Sessions') {
      assert.equal(await shown.locator('h2').textContent(), 'No Claude Code sessions found');
      assert.equal(await shown.locator('p.muted').textContent(), EMPTY_TEXT);
      assert.equal(await shown.locator('code').textContent(), '~/.claude/projects');
    } else if (label === 'Live Coach') {
      await shown.getByText('No usage in the current window').waitFor();
      await shown.getByRole('heading', { name: 'Waiting for a live session…' }).waitFor();
    } else {
      assert.equal(await shown.locator('h2').first().textContent(), label === 'Learn' ? LEARN_HEADING : 'Display');
    }
  }
  await page.close();
});
