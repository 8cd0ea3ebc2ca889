// Desktop notifications: the real app under Xvfb on a private session bus, beside a notification
// service and a StatusNotifierWatcher written for the test. With the window hidden in the tray,
// a live session whose cache has half a minute left and whose context is past 90% brings one
// notification of each, with the app's desktop entry and icon; clicking one brings the window
// back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync as run, spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { sleep, viewable, viewableMainWindow, waitFor } from './desktop.mjs';

/** Starts a test double that prints `ready` once it owns its bus name; its output lines. */
async function startDouble(path, ready) {
  const child = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
  await waitFor(() => lines.includes(ready), `${path} on the bus`);
  return { child, lines };
}

/** A prompt and its reply 270 s ago: 30 s of cache left, 190,000 of a 200,000-token window. */
function exchange(i) {
  const at = new Date(Date.now() - 270_000).toISOString();
  const lines = [
    { type: 'user', sessionId: 'live', entrypoint: 'cli', timestamp: at, message: { role: 'user', content: `step ${i}` } },
    {
      type: 'assistant',
      sessionId: 'live',
      timestamp: at,
      message: {
        id: `msg_${i}`,
        role: 'assistant',
        model: 'claude-opus-4-5-20251101',
        content: [{ type: 'text', text: 'Done.' }],
        usage: { input_tokens: 190_000, output_tokens: 10, cache_read_input_tokens: 0, cache_creation_input_tokens: 0 },
      },
    },
  ];
  return lines.map((line) => `${JSON.stringify(line)}\n`).join('');
}

test('cache and context notifications while the window is hidden; a click brings it back', { timeout: 120_000 }, async () => {
  assert.ok(process.env.DISPLAY && process.env.DBUS_SESSION_BUS_ADDRESS, 'run under dbus-run-session and xvfb-run');
  const home = mkdtempSync(join(tmpdir(), 'tallywise-notify-'));
  const project = join(home, '.claude', 'projects', 'app');
  mkdirSync(project, { recursive: true });
  const watcher = await startDouble(process.env.TALLYWISE_SNI_WATCHER, 'watching');
  const notifications = await startDouble(process.env.TALLYWISE_NOTIFICATION_SERVER, 'serving');
  const env = { ...process.env, HOME: home, https_proxy: 'http://127.0.0.1:9' };
  const app = spawn(process.env.TALLYWISE_APP, [], { env, stdio: 'ignore' });
  try {
    const window = await viewableMainWindow();
    await waitFor(() => watcher.lines.some((line) => line.startsWith('registered ')), 'the tray item');
    run(process.env.TALLYWISE_CLOSE_WINDOW);
    await waitFor(() => !viewable(window), 'the window hidden in the tray', 10_000);

    // The page hands the host its settings shortly after it starts; until then appends go unseen.
    const shown = () => notifications.lines.filter((line) => line.startsWith('notify '));
    let appended = 0;
    await waitFor(() => {
      if (shown().length >= 2) return true;
      appendFileSync(join(project, 'live.jsonl'), exchange(++appended));
      return false;
    }, 'two notifications', 60_000);
    await sleep(1_000);
    const fields = shown().map((line) => {
      const [, id, rest] = /^notify (\d+) (.*)$/.exec(line);
      const [appName, , summary, body, hints, actions] = rest.split('|');
      return { id, appName, summary, body, hints, actions };
    });
    assert.deepEqual(fields.map((f) => f.summary).sort(), ['Cache expires in 1 minute — app', 'Context 90% full — app']);
    for (const f of fields) {
      // The desktop entry and the installed theme icon, both by the application id.
      assert.match(f.hints, /desktop-entry=com\.northfen\.tallywise/);
      assert.match(f.hints, /image-path=com\.northfen\.tallywise/);
      assert.match(f.actions, /^default,/);
      assert.notEqual(f.body, '');
    }

    notifications.child.stdin.write(`click ${fields[0].id}\n`);
    await waitFor(() => viewable(window), 'the window brought back by the click', 10_000);
  } finally {
    app.kill('SIGKILL');
    watcher.child.kill();
    notifications.child.kill();
    rmSync(home, { recursive: true, force: true });
  }
});
