import { describe, expect, it } from 'vitest';
import { createUpdateModel } from './updateModel';
import type { UpdateOperations, UpdateStatus } from './updateStatus';

const offered: UpdateStatus = { available: true, version: '0.3.0', body: 'Faster' };

/** An updater whose check and install end when the test says. */
function heldUpdater() {
  const held = {
    check: (_status: UpdateStatus) => {},
    percent: (_p: number) => {},
    finish: () => {},
    fail: (_error: unknown) => {},
  };
  const updater: UpdateOperations = {
    checkForUpdate: () => new Promise((resolve) => (held.check = resolve)),
    downloadAndInstallUpdate: (onPercent) =>
      new Promise((resolve, reject) => {
        held.percent = (p) => onPercent?.(p);
        held.finish = resolve;
        held.fail = reject;
      }),
  };
  return { held, updater };
}

/** A model whose check has ended with the update offered. */
async function offeringModel() {
  const { held, updater } = heldUpdater();
  const update = createUpdateModel(updater);
  const checked = update.check();
  held.check(offered);
  await checked;
  return { held, update };
}

describe('update model', () => {
  it('keeps the shown outcome until a new check ends', async () => {
    const { held, updater } = heldUpdater();
    const update = createUpdateModel(updater);
    const first = update.check();
    expect(update.status.value).toBeNull();
    held.check(offered);
    expect(await first).toEqual(offered);

    const second = update.check();
    expect(update.status.value).toEqual(offered);
    held.check({ available: false, error: 'Could not fetch a valid release JSON from the remote' });
    await second;
    expect(update.status.value).toEqual({ available: false, error: 'Could not fetch a valid release JSON from the remote' });
  });

  it('shows the install’s progress while it runs, and its failure as the status’s error', async () => {
    const { held, update } = await offeringModel();

    const installed = update.install();
    expect([update.installing.value, update.installPercent.value]).toEqual([true, 0]);
    held.percent(15);
    expect(update.installPercent.value).toBe(15);
    held.fail('The signature was created with a different key than the one provided');
    await installed;
    expect([update.installing.value, update.status.value]).toEqual([
      false,
      { available: false, error: 'The signature was created with a different key than the one provided' },
    ]);
  });

  it('offers the button again when the install found nothing to do', async () => {
    const { held, update } = await offeringModel();
    const installed = update.install();
    held.finish();
    await installed;
    expect([update.installing.value, update.status.value]).toEqual([false, offered]);
  });

  it('shows the start-up check’s failure quietly until dismissed, and a check the user asks for as usual', async () => {
    const { held, updater } = heldUpdater();
    const update = createUpdateModel(updater);
    const unasked = update.check(true);
    held.check({ available: false, error: 'offline' });
    await unasked;
    expect([update.status.value?.error, update.unasked.value]).toEqual(['offline', true]);
    update.dismiss();
    expect(update.status.value).toBeNull();
    const asked = update.check();
    held.check({ available: false, error: 'offline' });
    await asked;
    expect([update.status.value?.error, update.unasked.value]).toEqual(['offline', false]);
  });
});
