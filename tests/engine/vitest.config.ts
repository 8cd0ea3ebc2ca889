import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// The engine's checks under Node: the native parser against a JSON.parse oracle, and engine.wasm
// against the native build. CTest runs them with TALLYWISE_ANALYZE and TALLYWISE_WASM set.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  // Vitest's cache stays under the (ignored) top-level node_modules.
  cacheDir: fileURLToPath(new URL('../../node_modules/.vite-engine-tests', import.meta.url)),
  test: {
    include: ['*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
  },
});
