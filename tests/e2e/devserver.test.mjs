// End to end: tallywise-devserver over a fixture home, the placeholder page in Debian's
// headless Chromium, the command channel and the event stream between them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const devserverPath = process.env.TALLYWISE_DEVSERVER;
const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
];

let home;
let profile;
let server;
let pageUrl;
let context;

function writeTranscript(relative, lines) {
  const path = join(home, '.claude', 'projects', relative);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, lines.map((line) => `${line}\n`).join(''));
  return path;
}

async function startDevserver() {
  const child = spawn(devserverPath, [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`devserver exited with ${code} before printing its URL`)));
  });
  return { child, firstLine };
}

function base() {
  return new URL(pageUrl).origin;
}

function token() {
  return new URL(pageUrl).searchParams.get('token');
}

async function post(command, body, headers = { 'X-Tallywise-Token': token() }) {
  const response = await fetch(`${base()}/ipc/${command}`, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: response.status, value: await response.json() };
}

before(async () => {
  assert.ok(devserverPath, 'TALLYWISE_DEVSERVER names the built tallywise-devserver');
  home = mkdtempSync(join(tmpdir(), 'tallywise-e2e-home-'));
  profile = mkdtempSync(join(tmpdir(), 'tallywise-e2e-chromium-'));
  writeTranscript('alpha/s1.jsonl', ['{"type":"user"}', '{"type":"assistant"}']);
  writeTranscript('beta/s2.jsonl', ['{"type":"user"}']);
  writeTranscript('beta/notes.txt', ['not a transcript']);
  ({ child: server, firstLine: pageUrl } = await startDevserver());
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
  });
});

after(async () => {
  await context?.close();
  server?.kill('SIGTERM');
  rmSync(home, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
});

test('the first stdout line is the page address on the loopback interface with a token', () => {
  assert.match(pageUrl, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/);
});

test('the placeholder page lists the fixture transcripts through invoke and hears host events', async () => {
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.locator('#count').getByText('2 transcripts').waitFor({ timeout: 30_000 });
  const rows = (await page.locator('#transcripts li').allTextContents()).sort();
  assert.deepEqual(rows, ['alpha / s1 — 37 bytes', 'beta / s2 — 16 bytes']);

  // The page's event stream opens as it mounts; signal until the event has surely arrived.
  const notice = page.locator('#update-checks');
  for (let attempt = 0; attempt < 20 && !(await notice.isVisible()); attempt += 1) {
    server.kill('SIGUSR1');
    await page.waitForTimeout(250);
  }
  assert.match(await notice.textContent(), /Update checks requested: [1-9]/);
  await page.close();
});

test('commands answer 200 with the result and 400 with the error text', async () => {
  const path = join(home, '.claude', 'projects', 'alpha', 's1.jsonl');
  assert.deepEqual(await post('read_from', { path, offset: 16 }), {
    status: 200,
    value: { content: '{"type":"assistant"}\n', nextOffset: 37 },
  });
  assert.deepEqual(await post('read_from', { path: '/etc/hostname', offset: 0 }), {
    status: 400,
    value: 'path is outside the Claude projects directory',
  });
  assert.deepEqual(await post('read_from', { path, offset: -1 }), {
    status: 400,
    value: 'read_from: argument "offset" must be a non-negative whole number',
  });
  assert.deepEqual(await post('app_version', {}), { status: 200, value: '0.2.3' });
});

test('requests without the right token are refused', async () => {
  for (const headers of [{}, { 'X-Tallywise-Token': 'f'.repeat(64) }]) {
    assert.equal((await post('list_transcripts', {}, headers)).status, 403);
  }
  const events = await fetch(`${base()}/events?token=wrong`);
  assert.equal(events.status, 403);
});
