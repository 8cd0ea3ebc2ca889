// What every end-to-end test needs: a fixture home, tallywise-devserver over it, and Debian's
// headless Chromium (playwright-core, never a downloaded browser) in a fresh profile.
import { before, after } from 'node:test';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = '/usr/bin/chromium';
export const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
];

/** A temporary home folder; `remove` deletes it. */
export function makeHome() {
  const path = mkdtempSync(join(tmpdir(), 'tallywise-e2e-home-'));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}

/** Writes a file below <home>/.claude/projects, one line each; returns its full path. */
export function writeTranscript(home, relative, lines) {
  const path = join(home, '.claude', 'projects', relative);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, lines.map((line) => `${line}\n`).join(''));
  return path;
}

/**
 * A loopback address where nothing listens: the model list the page asks for unless a test
 * names its own with --models-url, so no test reaches for the maker's real address.
 */
export const REFUSED_MODELS_URL = 'http://127.0.0.1:9/models.json';

/**
 * Starts the dev server with HOME=home and the command-line `args` (e.g. its updater flags,
 * --models-url); resolves with the child, its first line (the page URL) and `stderr()`, what it
 * has written on stderr so far (passed on to ours as well). `openFiles`: the server's limit of
 * open descriptors (ulimit -n), or the inherited one; `env`: more environment variables.
 */
export async function startDevserver(home, devserverPath = process.env.TALLYWISE_DEVSERVER, args = [], { openFiles, env = {} } = {}) {
  if (!devserverPath) throw new Error('TALLYWISE_DEVSERVER names the built tallywise-devserver');
  const flags = args.includes('--models-url') ? args : ['--models-url', REFUSED_MODELS_URL, ...args];
  const [command, commandArgs] = openFiles === undefined
    ? [devserverPath, flags]
    : ['/bin/sh', ['-c', `ulimit -n ${openFiles} && exec "$0" "$@"`, devserverPath, ...flags]];
  const child = spawn(command, commandArgs, { env: { ...process.env, HOME: home, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (text) => {
    stderr += text;
    process.stderr.write(text);
  });
  const firstLine = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`devserver exited with ${code} before printing its URL`)));
  });
  return { child, url: firstLine, stderr: () => stderr };
}

/**
 * Dev servers over one `home`, for a file whose tests each want a server of their own (a fresh
 * origin, or other flags): `start(args)` starts one as startDevserver does, `stop()` ends them all.
 */
export function devservers(home) {
  const started = [];
  return {
    async start(args) {
      const server = await startDevserver(home, undefined, args);
      started.push(server);
      return server;
    },
    stop() {
      for (const server of started) server.child.kill('SIGTERM');
    },
  };
}

/**
 * Headless Chromium in a fresh profile; `close` ends it and deletes the profile. Given a
 * `profile` folder, it starts over that one and leaves it in place, so a test can start the
 * browser again over the same stores.
 */
export async function launchChromium({ profile: kept } = {}) {
  const profile = kept ?? mkdtempSync(join(tmpdir(), 'tallywise-e2e-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_FLAGS,
  });
  return {
    context,
    async close() {
      await context.close();
      if (kept) return;
      // The browser's last writes may still be landing as it exits.
      rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
}

export const MINUTE = 60_000;
export const DAY = 86_400_000;
const MODEL = 'claude-opus-4-5-20251101';

/**
 * A transcript of `turns` exchanges from `startMs`: each turn is a prompt (`prompt` characters,
 * `gapMs` after the previous turn's reply) and one reply with the given usage, `replyAfterMs`
 * (5 s) later.
 */
export function transcript(sessionId, startMs, turns, entrypoint = 'cli') {
  const lines = [];
  let t = startMs;
  turns.forEach((turn, i) => {
    t += i === 0 ? 0 : (turn.gapMs ?? MINUTE);
    const prompt = 'p'.repeat(turn.prompt ?? 40);
    lines.push(JSON.stringify({ type: 'user', sessionId, entrypoint, timestamp: new Date(t).toISOString(), message: { role: 'user', content: prompt } }));
    t += turn.replyAfterMs ?? 5_000;
    const { input = 100, output = 500, cacheRead = 0, cacheWrite = 0 } = turn;
    lines.push(
      JSON.stringify({
        type: 'assistant',
        sessionId,
        timestamp: new Date(t).toISOString(),
        message: {
          id: `msg_${sessionId}_${i}`,
          role: 'assistant',
          model: MODEL,
          content: [{ type: 'text', text: 'Done.' }],
          usage: {
            input_tokens: input,
            output_tokens: output,
            cache_read_input_tokens: cacheRead,
            cache_creation_input_tokens: cacheWrite,
            cache_creation: { ephemeral_5m_input_tokens: cacheWrite, ephemeral_1h_input_tokens: 0 },
          },
        },
      }),
    );
  });
  return { lines, endMs: t };
}

export const repeat = (n, turn) => Array.from({ length: n }, () => ({ ...turn }));

/**
 * Four sessions in three projects for the tests of the views' reading and driving (not their
 * figures): an old one in alpha, a mega-paste and an idle gap in beta, a long deep one in gamma.
 */
export function writeFourSessions(home, now) {
  const write = (relative, { lines }) => writeTranscript(home, relative, lines);
  write('alpha/old00000-0000.jsonl', transcript('old00000-0000', now - 10 * DAY, repeat(3, { cacheRead: 20_000, cacheWrite: 2_000 })));
  write('beta/paste000-0000.jsonl', transcript('paste000-0000', now - 2 * DAY, [{ prompt: 20_000 }, {}], 'claude-vscode'));
  write('beta/cold0000-0000.jsonl', transcript('cold0000-0000', now - 3 * DAY, [{}, {}, { gapMs: 10 * MINUTE, cacheWrite: 25_000 }, {}]));
  write('gamma/long0000-0000.jsonl', transcript('long0000-0000', now - DAY, repeat(10, { output: 800, cacheRead: 148_000, cacheWrite: 1_900 })));
}

/** A new page of `browser` at `url`, once the first scan's result is drawn. */
export async function openScannedPage(browser, url, viewport = { width: 1200, height: 800 }) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(url);
  await page.getByText('Reading your Claude Code history…').waitFor({ state: 'detached', timeout: 60_000 });
  return page;
}

/**
 * The four-session history (writeFourSessions) served by a dev server with `args`, and a
 * Chromium to view it: registers the `before` and `after` hooks of the calling test file and
 * returns the fixture, whose home, server and browser are there once `before` has run.
 */
export function servedFourSessions(args = []) {
  const fixture = {
    now: Date.now(),
    home: null,
    server: null,
    browser: null,
    openPage: (viewport) => openScannedPage(fixture.browser, fixture.server.url, viewport),
  };
  before(async () => {
    fixture.home = makeHome();
    writeFourSessions(fixture.home.path, fixture.now);
    fixture.server = await startDevserver(fixture.home.path, undefined, args);
    fixture.browser = await launchChromium();
  });
  after(async () => {
    await fixture.browser?.close();
    fixture.server?.child.kill('SIGTERM');
    fixture.home?.remove();
  });
  return fixture;
}
