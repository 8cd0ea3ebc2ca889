import { nodeChecksConfig } from '../nodeChecksConfig';

// engine.wasm's coaching against the native build's, under Node. CTest runs it with
// TALLYWISE_ANALYZE, TALLYWISE_WASM and TZ set.
export default nodeChecksConfig(new URL('.', import.meta.url), 'coaching');
