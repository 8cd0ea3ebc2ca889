// End to end: tallywise-devserver over a fixture home, the page in Debian's headless Chromium,
// the command channel and the event stream between them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { launchChromium, makeHome, REFUSED_MODELS_URL, startDevserver, writeTranscript } from './harness.mjs';

let home;
let server;
let serverStderr;
let pageUrl;
let browser;

function base() {
  return new URL(pageUrl).origin;
}

function token() {
  return new URL(pageUrl).searchParams.get('token');
}

/**
 * Sends `head` (and `body`, if any) on a fresh connection to the server and resolves with the
 * status of the reply's first line once the reply has come whole, then leaves.
 */
function exchange(port, head, body = '') {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.write(head + body));
    let reply = '';
    socket.on('data', (chunk) => {
      reply += chunk;
      const end = reply.indexOf('\r\n\r\n');
      const length = /content-length: *(\d+)/i.exec(reply);
      if (end >= 0 && length && reply.length >= end + 4 + Number(length[1])) {
        socket.end();
        resolve(Number(reply.split(' ')[1]));
      }
    });
    socket.on('error', reject);
  });
}

function commandHead(command, headers) {
  const lines = [`POST /ipc/${command} HTTP/1.1`, `Host: 127.0.0.1`, `X-Tallywise-Token: ${token()}`, ...headers];
  return lines.join('\r\n') + '\r\n\r\n';
}

async function post(command, body, headers = { 'X-Tallywise-Token': token() }) {
  const response = await fetch(`${base()}/ipc/${command}`, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: response.status, value: await response.json() };
}

before(async () => {
  home = makeHome();
  writeTranscript(home.path, 'alpha/s1.jsonl', ['{"type":"user"}', '{"type":"assistant"}']);
  writeTranscript(home.path, 'beta/s2.jsonl', ['{"type":"user"}']);
  writeTranscript(home.path, 'beta/notes.txt', ['not a transcript']);
  ({ child: server, url: pageUrl, stderr: serverStderr } = await startDevserver(home.path));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  home?.remove();
});

test('the first stdout line is the page address on the loopback interface with a token and the model-list address', () => {
  const address = new URL(pageUrl);
  assert.equal(address.origin, 'http://127.0.0.1:' + address.port);
  assert.match(address.searchParams.get('token'), /^[0-9a-f]{64}$/);
  assert.equal(address.searchParams.get('models-url'), REFUSED_MODELS_URL);
});

test('the page reads the fixture transcripts through invoke and hears host events', async () => {
  const page = await browser.context.newPage();
  const reads = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/ipc/summarize_transcripts') {
      reads.push(...JSON.parse(request.postData()).entries.map((entry) => entry.path));
    }
  });
  await page.goto(pageUrl);
  await page.locator('.loading-panel').waitFor({ state: 'detached', timeout: 30_000 });
  const projects = join(home.path, '.claude', 'projects');
  assert.deepEqual(reads.sort(), [join(projects, 'alpha', 's1.jsonl'), join(projects, 'beta', 's2.jsonl')]);

  // The tray's update request brings the Overview forward. The page's event stream opens as it
  // mounts; signal until the event has surely arrived.
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const overview = page.locator('.nav .tab.active', { hasText: 'Overview' });
  for (let attempt = 0; attempt < 20 && !(await overview.isVisible()); attempt += 1) {
    server.kill('SIGUSR1');
    await page.waitForTimeout(250);
  }
  assert.ok(await overview.isVisible());
  await page.close();
});

test('commands answer 200 with the result and 400 with the error text', async () => {
  const path = join(home.path, '.claude', 'projects', 'alpha', 's1.jsonl');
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

test('fetch_url answers with the body of a GET and refuses a missing or non-text url', async () => {
  const page = await post('fetch_url', { url: `${base()}/index.html` });
  assert.equal(page.status, 200);
  assert.match(page.value, /^<!doctype html>/i);
  assert.deepEqual(await post('fetch_url', {}), { status: 400, value: 'fetch_url: argument "url" is missing' });
  assert.deepEqual(await post('fetch_url', { url: 7 }), { status: 400, value: 'fetch_url: argument "url" must be a text' });
  const local = await post('fetch_url', { url: 'file:///etc/hostname' });
  assert.equal(local.status, 400);
  assert.match(local.value, / \(file:\/\/\/etc\/hostname\)$/);
});

test('requests without the right token are refused', async () => {
  for (const headers of [{}, { 'X-Tallywise-Token': 'f'.repeat(64) }]) {
    assert.equal((await post('list_transcripts', {}, headers)).status, 403);
  }
  const events = await fetch(`${base()}/events?token=wrong`);
  assert.equal(events.status, 403);
});

test('after start_watch, appends to a transcript reach the page as "transcript-changed" events', async () => {
  const page = await browser.context.newPage();
  await page.goto(pageUrl);
  // The page's own way in: the event stream first, live, then the watch.
  await page.evaluate(async (token) => {
    window.__changes = [];
    const stream = new EventSource(`/events?token=${token}`);
    stream.addEventListener('transcript-changed', (message) => window.__changes.push(JSON.parse(message.data)));
    await new Promise((resolve) => stream.addEventListener('open', resolve, { once: true }));
    const reply = await fetch('/ipc/start_watch', { method: 'POST', headers: { 'X-Tallywise-Token': token }, body: '{}' });
    if (reply.status !== 200 || (await reply.json()) !== null) throw new Error(`start_watch answered ${reply.status}`);
  }, token());

  const path = join(home.path, '.claude', 'projects', 'alpha', 's1.jsonl');
  const agent = writeTranscript(home.path, 'alpha/s1/subagents/agent-1.jsonl', ['{"type":"user"}']);
  appendFileSync(path, '{"type":"user"}\n');
  const arrived = (change) => page.waitForFunction(
    ({ path, size }) => window.__changes.some((seen) => seen.path === path && seen.size === size),
    change,
    { timeout: 10_000 },
  );
  await arrived({ path, size: 53 });
  await arrived({ path: agent, size: 16 });
  await page.close();
});

test('a command body over its limit (1 MiB but for the usage cut) is refused with 413, one of unstated length with 411', async () => {
  const port = Number(new URL(pageUrl).port);
  const accepted = `{"padding":"${'x'.repeat((1 << 20) - '{"padding":""}'.length)}"}`;
  assert.equal(await exchange(port, commandHead('list_transcripts', [`Content-Length: ${accepted.length}`]), accepted), 200);
  const refused = `{"padding":"${'x'.repeat((2 << 20) - '{"padding":""}'.length)}"}`;
  assert.equal(await exchange(port, commandHead('list_transcripts', [`Content-Length: ${refused.length}`]), refused), 413);
  assert.equal(await exchange(port, commandHead('list_transcripts', ['Transfer-Encoding: chunked'])), 411);
  assert.equal((await post('list_transcripts', {})).status, 200);
  // The usage windows' cut takes every call log of a history: its limit is larger.
  const sources = `{"sources":[],"models":[],"padding":"${'x'.repeat(2 << 20)}"}`;
  assert.equal(await exchange(port, commandHead('usage_report', [`Content-Length: ${sources.length}`]), sources), 200);
});

test('300 keep-alive clients that leave do not use up a server limited to 128 open files', async () => {
  const limited = await startDevserver(home.path, undefined, [], { openFiles: 128 });
  try {
    const port = Number(new URL(limited.url).port);
    const head = `GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n`;
    for (let left = 0; left < 300; left += 20) {
      const statuses = await Promise.all(Array.from({ length: 20 }, () => exchange(port, head)));
      assert.deepEqual(new Set(statuses), new Set([200]));
    }
    assert.equal(await exchange(port, head), 200);
  } finally {
    limited.child.kill('SIGTERM');
  }
});

// Last: everything above was answered without a critical warning (an empty body given to libsoup
// gives one). Read once the server has ended, so that nothing it wrote is still in the pipe.
test('the dev server ends having written no critical warning', async () => {
  const closed = new Promise((resolve) => server.once('close', resolve));
  server.kill('SIGTERM');
  await closed;
  assert.doesNotMatch(serverStderr(), /CRITICAL/);
});
