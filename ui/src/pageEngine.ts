import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Coaching } from './wasm/coaching';

/** What the views ask of engine.wasm on demand, beyond the records the frame hands them. */
export interface PageEngine {
  coaching: Pick<Coaching, 'wasteCostUsd' | 'liveReport' | 'rules' | 'exportSessions'>;
}

/** Provided once by the frame, so a finding card deep in any view prices its waste the same way. */
export const PageEngineContext = createContext<PageEngine | null>(null);

export function usePageEngine(): PageEngine {
  const engine = useContext(PageEngineContext);
  if (engine === null) throw new Error('a view was drawn outside the frame that provides engine.wasm');
  return engine;
}
