// End to end: the projects folder where CLAUDE_CONFIG_DIR puts it, with a project folder the
// user linked in from elsewhere, through the dev server in headless Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { DAY, launchChromium, makeHome, startDevserver, transcript, writeTranscript } from './harness.mjs';

let browser;
let server;
let home;

before(async () => {
  home = makeHome();
  const config = join(home.path, 'claude-config');
  const now = Date.now();
  // writeTranscript writes below <home>/.claude/projects; the config folder gets its own.
  const write = (folder, relative, { lines }) => writeTranscript(folder, relative, lines);
  write(join(home.path, 'elsewhere-home'), 'linked-app/linked00-0000.jsonl', transcript('linked00-0000', now - DAY, [{}, {}]));
  write(join(home.path, 'config-home'), 'local-app/local000-0000.jsonl', transcript('local000-0000', now - 2 * DAY, [{}]));
  mkdirSync(config, { recursive: true });
  symlinkSync(join(home.path, 'config-home', '.claude', 'projects'), join(config, 'projects'));
  symlinkSync(join(home.path, 'elsewhere-home', '.claude', 'projects', 'linked-app'), join(config, 'projects', 'linked-app'));
  // Nothing in ~/.claude: the app must not read it.
  write(home.path, 'ignored/ignored0-0000.jsonl', transcript('ignored0-0000', now, [{}]));
  server = await startDevserver(home.path, undefined, [], { env: { CLAUDE_CONFIG_DIR: config } });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.child.kill('SIGTERM');
  home?.remove();
});

test('reads the projects folder CLAUDE_CONFIG_DIR names, a linked project folder included, and says which it reads', async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  await page.getByRole('button', { name: 'Sessions', exact: true }).click();
  await page.getByText('2 of 2').waitFor();
  const projects = await page.locator('tr.session-row td:nth-child(3)').allTextContents();
  assert.deepEqual(projects.sort(), ['linked-app', 'local-app']);

  // The turns of the linked project's session are read through the link.
  await page.getByRole('row').filter({ hasText: 'linked-app' }).click();
  const chart = page.getByRole('img', { name: 'Per-turn token usage and context size' });
  await chart.waitFor({ timeout: 30_000 });
  assert.equal(await chart.locator('rect[fill="var(--accent)"]').count(), 2);

  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  // Below the home, so shown from "~".
  await page.getByText('Tallywise reads ~/claude-config/projects only.').waitFor();
  await page.close();
});
