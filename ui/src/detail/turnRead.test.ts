import { describe, expect, it, vi } from 'vitest';
import type { Turn } from '../records';
import { startTurnRead } from './turnRead';

function pending() {
  let settle!: { resolve(turns: Turn[]): void; reject(reason: unknown): void };
  const promise = new Promise<Turn[]>((resolve, reject) => (settle = { resolve, reject }));
  return { read: () => promise, ...settle };
}

describe('startTurnRead', () => {
  it.each([
    ['the turns once read', (r: ReturnType<typeof pending>) => r.resolve([]), { turns: [] }],
    ['the host\'s text of a failed read', (r: ReturnType<typeof pending>) => r.reject('path not found: gone'), { error: 'path not found: gone' }],
  ])('shows %s', async (_, settle, outcome) => {
    const read = pending();
    const show = vi.fn();
    startTurnRead(read.read, show);
    settle(read);
    await vi.waitFor(() => expect(show).toHaveBeenCalledWith(outcome));
  });

  it('drops a read that ends after the view closed', async () => {
    const read = pending();
    const show = vi.fn();
    startTurnRead(read.read, show)();
    read.resolve([]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(show).not.toHaveBeenCalled();
  });
});
