// engine.wasm as the page meets it: one module behind two facades.

import { compileBridge } from './bridge';
import { createCoaching, type Coaching } from './coaching';
import { createEngine, type Engine } from './engine';

export interface EngineModule {
  engine: Engine;
  coaching: Coaching;
}

/** Loads the engine the page ships beside itself. */
export async function loadEngine(url = '/engine.wasm'): Promise<EngineModule> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`could not load ${url}: HTTP ${response.status}`);
  return engineFromBytes(await response.arrayBuffer());
}

/** Builds both facades from the bytes of engine.wasm (under Node: build/wasm/engine.wasm). */
export async function engineFromBytes(bytes: BufferSource): Promise<EngineModule> {
  const bridge = await compileBridge(bytes);
  return { engine: createEngine(bridge), coaching: createCoaching(bridge) };
}
