import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadEvent } from './downloadProgress';

// A stand-in host: answers the updater's commands as each test says, and keeps the listeners.
const host = vi.hoisted(() => ({
  calls: [] as string[],
  listeners: new Map<string, (payload: unknown) => void>(),
  answers: {} as Record<string, (args: Record<string, unknown>) => Promise<unknown>>,
}));

vi.mock('../host', () => ({
  invoke: (command: string, args: Record<string, unknown> = {}) => {
    host.calls.push(command);
    return host.answers[command](args);
  },
  listen: async (event: string, callback: (payload: unknown) => void) => {
    host.listeners.set(event, callback);
    return () => host.listeners.delete(event);
  },
  restartApp: () => {
    host.calls.push('process_restart');
    return Promise.resolve(null);
  },
}));

const { checkForUpdate, downloadAndInstallUpdate } = await import('./hostUpdater');

const handle = { id: 'update-1', currentVersion: '0.2.3', version: '0.3.0', date: null, body: '<b>Faster</b>', rawJson: {} };

beforeEach(() => {
  host.calls = [];
  host.listeners.clear();
});

describe('checkForUpdate', () => {
  it.each([
    { what: 'an offer', answer: () => Promise.resolve(handle), status: { available: true, version: '0.3.0', body: '<b>Faster</b>' } },
    { what: 'no offer', answer: () => Promise.resolve(null), status: { available: false } },
    {
      what: 'a failure, as its text',
      answer: () => Promise.reject('Could not fetch a valid release JSON from the remote'),
      status: { available: false, error: 'Could not fetch a valid release JSON from the remote' },
    },
  ])('$what', async ({ answer, status }) => {
    host.answers.update_check = answer;
    expect(await checkForUpdate()).toEqual(status);
  });
});

describe('downloadAndInstallUpdate', () => {
  it('does nothing once the update is withdrawn', async () => {
    host.answers.update_check = () => Promise.resolve(null);
    await downloadAndInstallUpdate();
    expect(host.calls).toEqual(['update_check']);
  });

  it('installs the offer it checked again, reporting percentages from its own channel, then restarts', async () => {
    host.answers.update_check = () => Promise.resolve(handle);
    const percents: number[] = [];
    host.answers.update_download_and_install = async (args) => {
      expect(args.id).toBe('update-1');
      const send = host.listeners.get(args.channel as string);
      const events: DownloadEvent[] = [
        { event: 'Started', data: { contentLength: 10_000 } },
        { event: 'Progress', data: { chunkLength: 1_500 } },
        { event: 'Progress', data: { chunkLength: 8_500 } },
        { event: 'Finished' },
      ];
      events.forEach((event) => send?.(event));
      return null;
    };
    await downloadAndInstallUpdate((percent) => percents.push(percent));
    expect([percents, host.calls, host.listeners.size]).toEqual([
      [15, 100],
      ['update_check', 'update_download_and_install', 'process_restart'],
      0,
    ]);
  });

  it('rejects with the failure text and never restarts', async () => {
    host.answers.update_check = () => Promise.resolve(handle);
    host.answers.update_download_and_install = () => Promise.reject('The signature verification failed');
    await expect(downloadAndInstallUpdate()).rejects.toBe('The signature verification failed');
    expect([host.calls, host.listeners.size]).toEqual([['update_check', 'update_download_and_install'], 0]);
  });
});
