import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Engine } from './engine';
import type { FiguresCoaching } from './frame/historyFigures';

/** What the views ask of engine.wasm on demand, beyond the records the frame hands them. */
export type PageEngine = Pick<Engine, 'assembleTurns' | 'coachConfig'> & {
  coaching: FiguresCoaching & Pick<Engine['coaching'], 'wasteCostUsd'>;
};

/** Provided once by the frame, so a finding card deep in any view prices its waste the same way. */
export const PageEngineContext = createContext<PageEngine | null>(null);

export function usePageEngine(): PageEngine {
  const engine = useContext(PageEngineContext);
  if (engine === null) throw new Error('a view was drawn outside the frame that provides engine.wasm');
  return engine;
}
