// The host's updater commands as the page's update operations.

import { failureText } from '../frame/failureText';
import { invoke, listen, restartApp, type Unsubscribe } from '../host';
import { percentReporter, type DownloadEvent } from './downloadProgress';
import type { UpdateOperations, UpdateStatus } from './updateStatus';

/** The host's answer to a check that found an update (the page reads only these members). */
interface UpdateHandle {
  id: string;
  version: string;
  body: string | null;
  canInstall: boolean;
}

const checkHost = () => invoke<UpdateHandle | null>('update_check');

export async function checkForUpdate(): Promise<UpdateStatus> {
  try {
    const handle = await checkHost();
    if (handle === null) return { available: false };
    return { available: true, version: handle.version, body: handle.body, installable: handle.canInstall };
  } catch (failure) {
    return { available: false, error: failureText(failure) };
  }
}

// Each install hears its own progress channel, so a late event of an earlier one is never counted.
let installs = 0;

export async function downloadAndInstallUpdate(onPercent?: (percent: number) => void): Promise<void> {
  // The endpoint may have withdrawn the update since the banner showed it.
  const handle = await checkHost();
  if (handle === null) return;
  const channel = `update-progress-${++installs}`;
  const stop = await listen<DownloadEvent>(channel, percentReporter(onPercent));
  try {
    await invoke<null>('update_download_and_install', { id: handle.id, channel });
  } finally {
    stop();
  }
  await restartApp();
}

/** Calls `callback` each time the tray's "Check for Updates…" is chosen; resolves with the way to stop. */
export function onCheckUpdatesRequested(callback: () => void): Promise<Unsubscribe> {
  return listen<null>('check-updates', () => callback());
}

export const hostUpdater: UpdateOperations = { checkForUpdate, downloadAndInstallUpdate };
