import type { Turn } from '../records';

/**
 * Starts reading a session's turns and hands them to `show` once read; returns the function
 * that drops the read, for when the view closes first. A failed read shows nothing: the view
 * keeps its loading line, the one failure display the detail has.
 */
export function startTurnRead(read: () => Promise<Turn[]>, show: (turns: Turn[]) => void): () => void {
  let wanted = true;
  read().then(
    (turns) => {
      if (wanted) show(turns);
    },
    () => undefined,
  );
  return () => {
    wanted = false;
  };
}
