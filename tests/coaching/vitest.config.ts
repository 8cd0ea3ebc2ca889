import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

// engine.wasm's coaching against the native build's, under Node. CTest runs it with
// TALLYWISE_ANALYZE, TALLYWISE_WASM and TZ set.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  cacheDir: fileURLToPath(new URL('../../node_modules/.vite-coaching-tests', import.meta.url)),
  test: {
    include: ['*.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
  },
});
