// The tray as a user drives it: the real app under Xvfb beside an XEmbed notification area
// (Debian's trayer), clicked and keyed with xdotool. A left click toggles the window; "Check for
// Updates…" makes the page check again, and with the endpoint unreachable the update-error
// panel appears; closing the window hides it while the icon is there to bring it back; "Exit"
// ends the app with status 0.
//
// The app's endpoint is fixed when it is built, so its requests go through a proxy on the
// loopback interface (https_proxy, which libcurl honours) that this test plays: it holds the
// start-up's requests unanswered, so the start-up check is still waiting when the tray's check
// is refused, and no request ever leaves the machine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { sleep, text, viewable, viewableMainWindow, waitFor } from './desktop.mjs';

// The page's panel background (--panel) and a line down the content column's left padding,
// in window pixels: every panel under the navigation bar crosses it as one run of that colour.
const PANEL = '#1B1E27';
const SCAN = { x: 80, top: 60, height: 500 };
const MIN_PANEL_PIXELS = 8;





/** The tray icon trayer embedded (its window class is the icon's name), or null. */
function trayIcon() {
  try {
    return text('xdotool', ['search', '--class', 'main-tray']).trim().split('\n')[0] || null;
  } catch {
    return null; // xdotool exits 1 while nothing matches
  }
}

const clickIcon = (icon, button) => execFileSync('xdotool', ['mousemove', '--window', icon, '8', '8', 'click', String(button)]);

/** Chooses the tray menu's item at `position` (1: "Show Tallywise", 2: "Check for Updates…", 3: "Exit"). */
async function chooseFromMenu(icon, position) {
  clickIcon(icon, 3);
  await sleep(500);
  execFileSync('xdotool', ['key', ...Array(position).fill('Down'), 'Return']);
}

/** How many panels the page shows, counted down the scan line of the window. */
function panelsShown(id) {
  const pixels = execFileSync(
    'sh',
    ['-c', `xwd -silent -id ${id} | convert xwd:- -crop 1x${SCAN.height}+${SCAN.x}+${SCAN.top} +repage txt:-`],
    { encoding: 'utf8', maxBuffer: 1 << 24 },
  );
  let panels = 0;
  let run = 0;
  for (const line of [...pixels.split('\n').slice(1), '']) {
    if (line.includes(PANEL)) {
      run += 1;
    } else {
      if (run >= MIN_PANEL_PIXELS) panels += 1;
      run = 0;
    }
  }
  return panels;
}

/** The proxy: every connection recorded; held open unanswered, or refused once `refusing`. */
async function startProxy() {
  const proxy = { connections: [], refusing: false };
  const server = createServer((socket) => {
    proxy.connections.push(socket);
    socket.on('error', () => {});
    if (proxy.refusing) socket.destroy();
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  proxy.url = `http://127.0.0.1:${server.address().port}`;
  proxy.close = () => {
    for (const socket of proxy.connections) socket.destroy();
    server.close();
  };
  return proxy;
}

test('the tray toggles the window, asks the page for an update check and exits the app', { timeout: 150_000 }, async () => {
  assert.ok(process.env.DISPLAY, 'run under xvfb-run');
  const home = mkdtempSync(join(tmpdir(), 'tallywise-tray-'));
  mkdirSync(join(home, '.claude', 'projects'), { recursive: true });
  const proxy = await startProxy();
  const trayer = spawn('trayer', ['--edge', 'top', '--align', 'right', '--widthtype', 'request', '--height', '24', '--transparent', 'false'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let trayerErrors = '';
  trayer.stderr.on('data', (chunk) => (trayerErrors += chunk));
  const env = { ...process.env, HOME: home, https_proxy: proxy.url };
  for (const name of ['HTTPS_PROXY', 'no_proxy', 'NO_PROXY', 'all_proxy', 'ALL_PROXY']) delete env[name];
  let app = null;
  try {
    app = spawn(process.env.TALLYWISE_APP, [], { env, stdio: 'ignore' });
    const exited = new Promise((done) => app.once('exit', (code, signal) => done({ code, signal })));

    const window = await viewableMainWindow();
    // The icon embeds whenever the notification area comes up, before or after the app.
    const icon = await waitFor(() => {
      if (trayer.exitCode !== null) assert.fail(`trayer ended with ${trayer.exitCode}: ${trayerErrors}`);
      return trayIcon();
    }, 'the tray icon in the notification area');
    // The start-up's two requests (model list, update check) wait at the proxy; the history,
    // empty here, shows its one panel.
    await waitFor(() => proxy.connections.length >= 2, 'the start-up requests');
    await waitFor(() => panelsShown(window) === 1, 'the empty-history panel');

    clickIcon(icon, 1);
    await waitFor(() => !viewable(window), 'a left click to hide the window', 10_000);
    clickIcon(icon, 1);
    await waitFor(() => viewable(window), 'a left click to show the window again', 10_000);
    await sleep(500);
    assert.equal(panelsShown(window), 1, 'no update panel while the start-up check waits');

    proxy.refusing = true;
    const before = proxy.connections.length;
    await chooseFromMenu(icon, 2);
    await waitFor(() => proxy.connections.length > before, 'the update check the tray asked for', 10_000);
    await waitFor(() => panelsShown(window) === 2, 'the update-error panel above the empty-history panel', 15_000);

    // With the icon in the notification area to bring it back, a close only hides the window.
    execFileSync(process.env.TALLYWISE_CLOSE_WINDOW);
    await waitFor(() => !viewable(window), 'the close request to hide the window', 10_000);
    await sleep(500);
    assert.equal(app.exitCode, null, 'the app keeps running in the tray');
    await chooseFromMenu(icon, 1);
    await waitFor(() => viewable(window), '"Show Tallywise" to bring the window back', 10_000);

    await chooseFromMenu(icon, 3);
    assert.deepEqual(await exited, { code: 0, signal: null });
    app = null;
  } finally {
    app?.kill('SIGKILL');
    trayer.kill();
    proxy.close();
    rmSync(home, { recursive: true, force: true });
  }
});
