// The tray as a StatusNotifierItem, and one instance per session bus: the real app under Xvfb
// on a private session bus, beside a StatusNotifierWatcher written for the test (no desktop
// runs here). The item registers with the three entries in its menu; a close hides the window
// while a host shows the icon and ends the app once none does; a second launch presents the
// running window and exits 0; "Exit" ends the app with status 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { sleep, text, viewable, viewableMainWindow, waitFor } from './desktop.mjs';

/** Starts the test's watcher; resolves once it owns its name, with the items that register. */
async function startWatcher() {
  const child = spawn(process.env.TALLYWISE_SNI_WATCHER, [], { stdio: ['ignore', 'pipe', 'inherit'] });
  const items = [];
  let watching = false;
  createInterface({ input: child.stdout }).on('line', (line) => {
    if (line === 'watching') watching = true;
    const registered = /^registered (\S+) (\S+)$/.exec(line);
    if (registered) items.push({ name: registered[1], path: registered[2] });
  });
  await waitFor(() => watching, 'the watcher on the bus');
  return { items, stop: () => child.kill() };
}

/** A D-Bus call on the session bus through gdbus, its reply as GVariant text. */
const call = (dest, path, method, ...args) =>
  // "--" keeps an argument such as -1 from reading as an option.
  text('gdbus', ['call', '--session', '--dest', dest, '--object-path', path, '--method', method, '--', ...args]);

/** The item's menu: each entry's id and label, in order. */
function menuOf(item) {
  const menuPath = /objectpath '([^']+)'/.exec(call(item.name, item.path, 'org.freedesktop.DBus.Properties.Get', 'org.kde.StatusNotifierItem', 'Menu'))[1];
  const layout = call(item.name, menuPath, 'com.canonical.dbusmenu.GetLayout', '0', '-1', '[]');
  const entries = [...layout.matchAll(/<\((\d+), \{([^}]*)\}/g)]
    .map(([, id, properties]) => ({ id, label: /'label': <'([^']*)'>/.exec(properties)?.[1] }))
    .filter((entry) => entry.label !== undefined);
  return { path: menuPath, entries };
}

function launch(home) {
  const env = { ...process.env, HOME: home, https_proxy: 'http://127.0.0.1:9' };
  for (const name of ['HTTPS_PROXY', 'no_proxy', 'NO_PROXY']) delete env[name];
  const app = spawn(process.env.TALLYWISE_APP, [], { env, stdio: 'ignore' });
  const exited = new Promise((done) => app.once('exit', (code, signal) => done({ code, signal })));
  return { app, exited };
}

test('a StatusNotifierItem with the three entries, closing that follows the tray host, one instance', { timeout: 150_000 }, async () => {
  assert.ok(process.env.DISPLAY && process.env.DBUS_SESSION_BUS_ADDRESS, 'run under dbus-run-session and xvfb-run');
  const home = mkdtempSync(join(tmpdir(), 'tallywise-sni-'));
  mkdirSync(join(home, '.claude', 'projects'), { recursive: true });
  let watcher = await startWatcher();
  let first = launch(home);
  try {
    const window = await viewableMainWindow();
    const item = await waitFor(() => watcher.items[0], 'the item to register');
    const menu = menuOf(item);
    assert.deepEqual(menu.entries.map((entry) => entry.label), ['Show Tallywise', 'Check for Updates…', '_Exit']);

    // A host shows the icon: a close only hides the window.
    execFileSync(process.env.TALLYWISE_CLOSE_WINDOW);
    await waitFor(() => !viewable(window), 'the close request to hide the window', 10_000);
    await sleep(300);
    assert.equal(first.app.exitCode, null, 'the app keeps running in the tray');

    // A second launch presents the running window and ends at once.
    const second = launch(home);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    await waitFor(() => viewable(window), 'the running window presented', 10_000);

    // The host goes: nothing could bring a hidden window back, so a close ends the app.
    watcher.stop();
    await sleep(1000);
    execFileSync(process.env.TALLYWISE_CLOSE_WINDOW);
    assert.deepEqual(await first.exited, { code: 0, signal: null });

    // "Exit" in the item's menu ends the app.
    watcher = await startWatcher();
    first = launch(home);
    const again = await waitFor(() => watcher.items[0], 'the item to register again');
    const exit = menuOf(again).entries.find((entry) => entry.label === '_Exit');
    call(again.name, menuOf(again).path, 'com.canonical.dbusmenu.Event', exit.id, 'clicked', '<int32 0>', '0');
    assert.deepEqual(await first.exited, { code: 0, signal: null });
    first = null;
  } finally {
    first?.app.kill('SIGKILL');
    watcher.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
