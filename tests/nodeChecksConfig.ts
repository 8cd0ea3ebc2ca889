import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

/**
 * The Vitest set-up of a folder of Node checks (`*.test.ts` under Node, run by CTest with the
 * paths of the built tools in the environment). `folderUrl` is the config file's own folder;
 * Vitest's cache goes under the ignored top-level node_modules, one folder per suite.
 */
export function nodeChecksConfig(folderUrl: URL, suite: string) {
  return defineConfig({
    root: fileURLToPath(folderUrl),
    cacheDir: fileURLToPath(new URL(`../node_modules/.vite-${suite}-tests`, new URL('.', import.meta.url))),
    test: {
      include: ['*.test.ts'],
      environment: 'node',
      testTimeout: 120_000,
    },
  });
}
