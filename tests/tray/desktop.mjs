// What the tests that drive the real app on an X display share: waiting, and its main window.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

const TITLE = 'Tallywise — Claude Code Token Coach';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
export const text = (file, args) => execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

/** The value of `condition` once it is truthy, tried every 100 ms; fails after `ms`. */
export async function waitFor(condition, what, ms = 60_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = condition();
    if (value) return value;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/**
 * The app's main window, a child of the root carrying the title and the app's class, or null.
 * The tray icon's window carries the title too, and is a child of the root until the
 * notification area embeds it.
 */
export function mainWindow() {
  const line = text('xwininfo', ['-root', '-children'])
    .split('\n')
    .find((l) => l.includes(`"${TITLE}": ("tallywise" "Tallywise")`));
  return line?.trim().split(/\s+/)[0] ?? null;
}

/** Whether the window is mapped and viewable; false for one gone since it was listed. */
export function viewable(id) {
  try {
    return text('xwininfo', ['-id', id]).includes('Map State: IsViewable');
  } catch {
    return false;
  }
}

/** Waits for the main window to be viewable; its id. */
export const viewableMainWindow = () =>
  waitFor(() => {
    const id = mainWindow();
    return id !== null && viewable(id) ? id : null;
  }, 'the main window');
