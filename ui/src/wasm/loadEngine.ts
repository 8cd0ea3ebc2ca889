// engine.wasm as the page meets it: one module behind two facades.

import { Bridge } from './bridge';
import { createCoaching, type Coaching } from './coaching';
import { createEngine, type Engine } from './engine';

export interface EngineModule {
  engine: Engine;
  coaching: Coaching;
}

/**
 * Loads the engine the page ships beside itself, compiled while its bytes arrive, so the page
 * can draw its frame meanwhile. `started` is a fetch of `url` already under way.
 */
export async function loadEngine(url = '/engine.wasm', started?: Promise<Response>): Promise<EngineModule> {
  const response = (started ?? fetch(url)).then((reply) => {
    if (!reply.ok) throw new Error(`could not load ${url}: HTTP ${reply.status}`);
    return reply;
  });
  return engineFromModule(await WebAssembly.compileStreaming(response));
}

/** Builds both facades from the bytes of engine.wasm (under Node: build/wasm/engine.wasm). */
export async function engineFromBytes(bytes: BufferSource): Promise<EngineModule> {
  return engineFromModule(await WebAssembly.compile(bytes));
}

function engineFromModule(module: WebAssembly.Module): EngineModule {
  const bridge = new Bridge(module);
  return { engine: createEngine(bridge), coaching: createCoaching(bridge) };
}
