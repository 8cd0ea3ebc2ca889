// End to end: the Overview, Sessions and Session detail views over a fixture home through the
// dev server in headless Chromium, their figures checked against what tallywise-analyze
// prints for the same home at the same moment.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { DAY, MINUTE, launchChromium, makeHome, repeat, startDevserver, transcript, writeTranscript } from './harness.mjs';

/** The display rule for token counts, as an oracle for the figures the page shows. */
function tokens(count) {
  if (count >= 1_000_000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 10_000) return `${(count / 1_000).toFixed(1)}k`;
  return String(Math.round(count));
}

/** The grading scale, as an oracle for the hygiene badge. */
const letter = (score) => (score >= 90 ? 'A' : score >= 80 ? 'B' : score >= 70 ? 'C' : score >= 60 ? 'D' : 'F');

let browser;
let server;
let home;
let report;
const now = Date.now();

before(async () => {
  home = makeHome();
  const write = (relative, { lines }) => writeTranscript(home.path, relative, lines);
  // Last week: a session, and a restart 10 minutes after it that paid a cold first turn.
  const old = transcript('old00000-0000', now - 10 * DAY, repeat(3, { cacheRead: 20_000, cacheWrite: 2_000 }));
  write('alpha/old00000-0000.jsonl', old);
  write('alpha/restart0-0000.jsonl', transcript('restart0-0000', old.endMs + 10 * MINUTE, [{ cacheWrite: 30_000 }, { cacheRead: 30_000 }]));
  // This week: a mega-paste, an idle gap that let the cache go cold, and a marathon.
  write('beta/paste000-0000.jsonl', transcript('paste000-0000', now - 2 * DAY, [{ prompt: 20_000 }, {}], 'claude-vscode'));
  write(
    'beta/cold0000-0000.jsonl',
    transcript('cold0000-0000', now - 3 * DAY, [{}, {}, { gapMs: 10 * MINUTE, cacheWrite: 25_000 }, {}], 'claude-vscode'),
  );
  write('gamma/long0000-0000.jsonl', transcript('long0000-0000', now - DAY, repeat(10, { output: 800, cacheRead: 148_000, cacheWrite: 1_900 })));

  const projects = join(home.path, '.claude', 'projects');
  report = JSON.parse(execFileSync(process.env.TALLYWISE_ANALYZE, ['history', '--now', String(now), projects], { encoding: 'utf8' }));
  server = await startDevserver(home.path);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

async function openPage() {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  return page;
}

describe('Overview', () => {
  test('shows the hygiene score, this week, the 30 days and the top three fixes as the coaching computes them', async () => {
    const page = await openPage();
    const hygiene = page.locator('.panel', { has: page.getByRole('heading', { name: 'Hygiene Score' }) });
    await hygiene.getByText(`${report.hygiene}/100, weighted toward recent sessions`).waitFor();
    assert.equal(await hygiene.locator('span').textContent(), letter(report.hygiene));

    const week = page.locator('.panel', { has: page.getByRole('heading', { name: 'This week' }) });
    const weekLines = await week.locator('div').allTextContents();
    assert.deepEqual(weekLines, [
      `${tokens(report.weekTotals.thisWeekTokens)} tokens`,
      `$${report.weekTotals.thisWeekCostUsd.toFixed(2)} est.`,
      report.weekChange,
    ]);

    const chart = page.getByRole('img', { name: 'Daily token usage, last 30 days' });
    const titles = await chart.locator('rect title').allTextContents();
    assert.deepEqual(
      titles,
      report.daily.entries.map((entry) => `${entry.label}: ${tokens(entry.tokens)} tokens`),
    );
    assert.ok(await chart.locator('rect[y="20"][height="110"]').count(), 'the busiest day reaches the top');

    assert.ok(report.findings.length > 3);
    const cards = page.locator('.finding');
    assert.deepEqual(
      await cards.locator('strong').allTextContents(),
      report.findings.slice(0, 3).map((finding) => finding.ruleName),
    );
    const [first] = report.findings;
    assert.equal(await cards.first().locator('p').first().textContent(), first.what);
    assert.equal(await cards.first().locator('p').last().textContent(), `→ ${first.fix}`);
    assert.equal(
      await cards.first().locator('.muted').first().textContent(),
      `~${tokens(first.wastedTokens)} tokens wasted\u00a0(est. $${((first.wastedTokens * 5) / 1e6).toFixed(2)})`,
    );
    await page.close();
  });
});

describe('Overview findings', () => {
  test('a top fix names its session and opens its detail; one rule found in several sessions is one fix', async () => {
    const page = await openPage();
    const cards = page.locator('.finding');
    const rules = await cards.locator('strong').allTextContents();
    assert.equal(new Set(rules.map((name) => name.replace(/ in \d+ sessions — .*$/, ''))).size, rules.length, 'three different fixes');

    const [first] = report.findings;
    const session = report.sessions.find((s) => s.path === first.sessionPaths[0]);
    const link = cards.first().locator('.link-button').first();
    assert.match(await link.textContent(), new RegExp(` · ${session.project}$`));
    await link.click();
    assert.equal(await page.getByRole('button', { name: 'Sessions', exact: true }).getAttribute('aria-current'), 'page');
    await page.getByRole('heading', { name: `${session.project} / ${session.sessionId.slice(0, 8)}` }).waitFor();
    await page.getByRole('button', { name: '← All sessions' }).click();
    await page.getByText(`5 of ${report.sessions.length}`).waitFor();
    await page.close();
  });
});

describe('Sessions', () => {
  const projectCells = (page) => page.locator('tbody tr').locator('td:nth-child(3)');

  test('lists every session, sorts by a header, filters by the search, and opens and closes a detail', async () => {
    const page = await openPage();
    await page.getByRole('button', { name: 'Sessions', exact: true }).click();
    await page.getByText(`5 of ${report.sessions.length}`).waitFor();

    // Newest first until a header is chosen.
    const byEnd = [...report.sessions].sort((a, b) => b.endTs - a.endTs).map((s) => s.project);
    assert.deepEqual(await projectCells(page).allTextContents(), byEnd);

    await page.getByRole('button', { name: 'Tokens', exact: true }).click();
    assert.equal(await page.getByRole('columnheader', { name: 'Tokens' }).getAttribute('aria-sort'), 'descending');
    const byTokens = [...report.sessions].sort((a, b) => b.totalTokens - a.totalTokens).map((s) => s.project);
    assert.deepEqual(await projectCells(page).allTextContents(), byTokens);

    await page.getByPlaceholder('Filter by project or session id…').fill('  BETA ');
    await page.getByText('2 of 5').waitFor();
    assert.deepEqual(await projectCells(page).allTextContents(), ['beta', 'beta']);

    const beta = report.sessions.filter((s) => s.project === 'beta').sort((a, b) => b.totalTokens - a.totalTokens);
    const cold = beta.find((s) => s.sessionId.startsWith('cold'));
    const asked = [];
    page.on('request', (request) => {
      const { pathname } = new URL(request.url());
      if (pathname.startsWith('/ipc/')) asked.push(pathname.slice('/ipc/'.length));
    });
    await page.getByRole('row').filter({ hasText: 'beta' }).nth(beta.indexOf(cold)).click();
    await page.getByRole('heading', { name: 'beta / cold0000' }).waitFor();
    // The header: the grade and the rules that lowered it, when it started, its models.
    const header = page.locator('.detail-header');
    const score = report.scores[report.sessions.indexOf(cold)];
    assert.equal(await header.locator('.grade-badge').textContent(), score.grade);
    assert.ok(score.lowered.length > 0);
    await header.getByText(`lowered by ${score.lowered.map((rule) => `${rule.ruleName} (${rule.score})`).join(', ')}`).waitFor();
    const start = new Date(cold.startTs);
    const two = (n) => String(n).padStart(2, '0');
    const month = start.toLocaleString('en-US', { month: 'short' });
    await header.getByText(`${month} ${start.getDate()}, ${start.getFullYear()}, ${two(start.getHours())}:${two(start.getMinutes())}`).waitFor();
    await header.getByText(cold.callModels.join(', '), { exact: true }).waitFor();
    const chart = page.getByRole('img', { name: 'Per-turn token usage and context size' });
    await chart.waitFor({ timeout: 30_000 });
    assert.equal(await chart.locator('rect[fill="var(--accent)"]').count(), cold.turnCount);
    // The host assembles the turns; the transcript's text never crosses to the page.
    assert.deepEqual(asked, ['transcript_turns']);
    assert.deepEqual(
      await page.locator('.finding strong').allTextContents(),
      report.findings.filter((f) => f.sessionPaths.includes(cold.path)).map((f) => f.ruleName),
    );

    await page.getByRole('button', { name: '← All sessions' }).click();
    await page.getByText('2 of 5').waitFor();
    assert.equal(await page.getByPlaceholder('Filter by project or session id…').inputValue(), '  BETA ');
    assert.equal(await page.getByRole('columnheader', { name: 'Tokens' }).getAttribute('aria-sort'), 'descending');
    await page.close();
  });

  test('a filter that matches nothing shows the one spanning row', async () => {
    const page = await openPage();
    await page.getByRole('button', { name: 'Sessions', exact: true }).click();
    // No session of the fixture grades below C.
    await page.getByRole('combobox').first().selectOption({ label: 'D & F only' });
    await page.getByText('0 of 5').waitFor();
    const cell = page.getByRole('cell', { name: 'No sessions match these filters.' });
    assert.equal(await cell.getAttribute('colspan'), '8');
    await page.close();
  });
});

test('without engine.wasm the navigation bar and ↻ stay, and ↻ loads it again', async () => {
  const page = await browser.context.newPage();
  await page.route('**/engine.wasm', (route) => route.fulfill({ status: 503, body: '' }));
  await page.goto(server.url);
  await page.getByText('Could not read Claude Code data: could not load /engine.wasm: HTTP 503').waitFor();
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  assert.equal(await page.getByRole('button', { name: 'Sessions', exact: true }).getAttribute('aria-current'), 'page');

  await page.unroute('**/engine.wasm');
  await page.getByTitle('Rescan transcripts').click();
  // The tab chosen meanwhile is the one the loaded history shows.
  await page.getByPlaceholder('Filter by project or session id…').waitFor({ timeout: 60_000 });
  await page.close();
});
