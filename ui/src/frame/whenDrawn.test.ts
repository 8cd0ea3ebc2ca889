import { describe, expect, it, vi } from 'vitest';
import { NO_FRAME_MS, whenDrawn, type DrawingPage } from './whenDrawn';

function fakePage(hidden: boolean) {
  const frames: (() => void)[] = [];
  const listeners = new Set<() => void>();
  const page: DrawingPage & { hidden: boolean } = {
    hidden,
    addEventListener: (_, listener) => listeners.add(listener),
    removeEventListener: (_, listener) => listeners.delete(listener),
  };
  const hide = () => {
    page.hidden = true;
    listeners.forEach((listener) => listener());
  };
  const nextFrame = (callback: () => void) => frames.push(callback);
  return { page, nextFrame, frames, listeners, hide };
}

describe('whenDrawn', () => {
  it.each([
    ['after the next frame of a shown window', false, (p: ReturnType<typeof fakePage>) => p.frames.forEach((f) => f())],
    ['at once in a hidden window', true, () => {}],
    ['once the window is hidden while it waits', false, (p: ReturnType<typeof fakePage>) => p.hide()],
  ])('runs %s, once', async (_, hidden, then) => {
    vi.useFakeTimers();
    try {
      const fake = fakePage(hidden);
      const callback = vi.fn();
      whenDrawn(fake.page, fake.nextFrame, callback);
      then(fake);
      fake.frames.forEach((f) => f()); // a frame drawn later changes nothing
      await vi.advanceTimersByTimeAsync(NO_FRAME_MS * 2);
      expect(callback).toHaveBeenCalledTimes(1);
      expect(fake.listeners.size).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it('waits for a frame while the window draws them, and no longer than a window that stopped', async () => {
    vi.useFakeTimers();
    try {
      const fake = fakePage(false);
      const callback = vi.fn();
      whenDrawn(fake.page, fake.nextFrame, callback);
      await vi.advanceTimersByTimeAsync(NO_FRAME_MS - 1);
      expect(callback).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(10);
      expect(callback).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
