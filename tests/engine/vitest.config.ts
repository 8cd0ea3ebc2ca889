import { nodeChecksConfig } from '../nodeChecksConfig';

// The engine's checks under Node: the native parser against a JSON.parse oracle, and engine.wasm
// against the native build. CTest runs them with TALLYWISE_ANALYZE and TALLYWISE_WASM set.
export default nodeChecksConfig(new URL('.', import.meta.url), 'engine');
