// End to end: Sessions' export round trip: the rows as shown (filtered and sorted) written by
// the dev server to its --export-path as CSV and as JSON, row for row what
// `tallywise-analyze history --csv` gives for the same sessions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, makeHome, startDevserver, writeFourSessions } from './harness.mjs';

let browser;
let server;
let home;
let out;
let analyzed;
const now = Date.now();

before(async () => {
  home = makeHome();
  writeFourSessions(home.path, now);
  out = mkdtempSync(join(tmpdir(), 'tallywise-export-'));
  const projects = join(home.path, '.claude', 'projects');
  analyzed = execFileSync(process.env.TALLYWISE_ANALYZE, ['history', '--now', String(now), projects, '--csv'], { encoding: 'utf8' });
  server = await startDevserver(home.path, undefined, ['--export-path', join(out, 'export')]);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
  if (out) rmSync(out, { recursive: true, force: true });
});

test('the shown rows go out as CSV and as JSON, each row what tallywise-analyze exports for its session', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByPlaceholder('Filter by project or session id…').fill('beta');
  await page.getByRole('button', { name: 'Tokens', exact: true }).click();
  await page.getByText('2 of 4').waitFor();

  const [header, ...rows] = analyzed.split('\r\n').filter((line) => line !== '');
  const bySession = new Map(rows.map((row) => [row.split(',')[6], row]));
  const shown = await page.locator('tr.session-row').evaluateAll((trs) => trs.map((tr) => tr.dataset.path));
  const shownIds = shown.map((path) => path.split('/').at(-1).replace('.jsonl', ''));

  await page.getByRole('button', { name: 'Export…' }).click();
  await page.getByRole('button', { name: 'CSV', exact: true }).click();
  await page.getByText(`Saved 2 sessions to ${join(out, 'export')}`).waitFor();
  const csv = readFileSync(join(out, 'export'), 'utf8');
  assert.equal(csv, [header, ...shownIds.map((id) => bySession.get(id))].map((line) => `${line}\r\n`).join(''));

  await page.getByRole('button', { name: 'Export…' }).click();
  await page.getByRole('button', { name: 'JSON', exact: true }).click();
  // The file is replaced whole (written beside it and renamed): it holds the CSV until the JSON.
  let json;
  for (const deadline = Date.now() + 10_000; json === undefined && Date.now() < deadline; await page.waitForTimeout(50)) {
    try {
      json = JSON.parse(readFileSync(join(out, 'export'), 'utf8'));
    } catch {
      // still the CSV
    }
  }
  assert.ok(json !== undefined, 'the JSON export was written');
  assert.deepEqual(json.map((row) => row.sessionId), shownIds);
  assert.deepEqual(Object.keys(json[0]).slice(0, 5), ['grade', 'score', 'started', 'ended', 'project']);
  await page.close();
});
