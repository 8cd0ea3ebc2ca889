// End to end: a history whose sessions span several files (subagent transcripts of both
// layouts, an orphan, a file without times) through the dev server in headless Chromium. The
// Overview's week and the Sessions rows show each session with its subagents' work and every
// call at its own price; a session whose transcripts Claude Code deleted keeps its row until
// the setting drops it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium, makeHome, startDevserver } from './harness.mjs';
import { SUBAGENT_HISTORY, writeSubagentHistory } from './subagentHistory.mjs';

let browser;
let server;
let home;
let projects;
let report;
const now = Date.now();

before(async () => {
  home = makeHome();
  projects = join(home.path, '.claude', 'projects');
  writeSubagentHistory(projects, now);
  report = JSON.parse(execFileSync(process.env.TALLYWISE_ANALYZE, ['history', '--now', String(now), projects], { encoding: 'utf8' }));
  server = await startDevserver(home.path);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

const cells = (row) => row.locator('td').allTextContents();

test('the week, the rows and the rules count each session with its subagents, and a deleted one stays until the setting drops it', async () => {
  const { main, orphan } = SUBAGENT_HISTORY;
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });

  // This week: the main session with its subagent's transcript, and the orphan.
  assert.equal(report.weekTotals.thisWeekTokens, main.totalTokens + orphan.totalTokens);
  const week = page.locator('.panel', { has: page.getByRole('heading', { name: 'This week' }) });
  assert.deepEqual(await week.locator('div').allTextContents(), [
    '2.2M tokens',
    `$${(main.estCostUsd + orphan.estCostUsd).toFixed(2)} est.`,
    report.weekChange,
  ]);
  // Subagents were used: no finding says otherwise.
  assert.equal(await page.getByText('No subagent use').count(), 0);

  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('4 of 4').waitFor();
  // Newest first: the orphan, the main session, last week's, and the one without a time.
  const rows = page.locator('tr.session-row');
  const [orphanRow, mainRow, oldRow, undatedRow] = await Promise.all([0, 1, 2, 3].map((i) => cells(rows.nth(i))));
  assert.deepEqual(mainRow.slice(5, 7), ['2.2M', '$2.17']);
  assert.deepEqual(oldRow.slice(5, 7), ['4000', '$0.04']);
  assert.deepEqual(orphanRow.slice(5, 7), ['1000', '<$0.01']);
  assert.equal(undatedRow[1], '—');
  assert.equal(undatedRow[4], '—');

  // Claude Code's clean-up deletes last week's session and its subagent's transcript.
  rmSync(join(projects, 'app', 's-old.jsonl'));
  rmSync(join(projects, 'app', 'agent-b2.jsonl'));
  await page.getByTitle('Rescan transcripts').click();
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('4 of 4').waitFor();
  const removed = rows.filter({ hasText: 'transcript removed' });
  // The rows follow the rescan, whether it ended before the tab was chosen or after.
  await removed.first().waitFor();
  assert.equal(await removed.count(), 1);
  assert.deepEqual((await cells(removed)).slice(5, 7), ['4000', '$0.04']);
  await removed.click();
  await page.getByText('The turns of this session are no longer available: Claude Code removed its transcript.').waitFor();

  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByLabel('Keep sessions whose transcripts were removed').uncheck();
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('3 of 3').waitFor();
  assert.equal(await page.getByText('transcript removed').count(), 0);
  await page.close();
});
