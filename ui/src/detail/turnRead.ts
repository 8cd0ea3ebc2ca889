import { failureText } from '../frame/failureText';
import type { Turn } from '../records';

/** A turn read's outcome: the turns, or the host's error text. */
export type TurnReadOutcome = { turns: Turn[] } | { error: string };

/**
 * Starts reading a session's turns and hands the outcome to `show` once the read ends, turns
 * or the failure's text; returns the function that drops the read, for when the view closes
 * first.
 */
export function startTurnRead(read: () => Promise<Turn[]>, show: (outcome: TurnReadOutcome) => void): () => void {
  let wanted = true;
  read().then(
    (turns) => {
      if (wanted) show({ turns });
    },
    (failure: unknown) => {
      if (wanted) show({ error: failureText(failure) });
    },
  );
  return () => {
    wanted = false;
  };
}
