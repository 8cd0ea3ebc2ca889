import { describe, expect, it, vi } from 'vitest';
import type { Turn } from '../records';
import { startTurnRead } from './turnRead';

function pending() {
  let settle!: { resolve(turns: Turn[]): void; reject(reason: unknown): void };
  const promise = new Promise<Turn[]>((resolve, reject) => (settle = { resolve, reject }));
  return { read: () => promise, ...settle };
}

describe('startTurnRead', () => {
  it('shows the turns once read', async () => {
    const read = pending();
    const show = vi.fn();
    startTurnRead(read.read, show);
    read.resolve([]);
    await vi.waitFor(() => expect(show).toHaveBeenCalledWith([]));
  });

  it.each([
    ['a read that completes after the view closed', (r: ReturnType<typeof pending>) => r.resolve([]), true],
    ['a failed read', (r: ReturnType<typeof pending>) => r.reject('path not found'), false],
  ])('drops %s', async (_, settle, closeFirst) => {
    const read = pending();
    const show = vi.fn();
    const drop = startTurnRead(read.read, show);
    if (closeFirst) drop();
    settle(read);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(show).not.toHaveBeenCalled();
  });
});
