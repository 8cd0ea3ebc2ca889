import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';
import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

const uiDir = fileURLToPath(new URL('.', import.meta.url));
// The build tree holds everything generated; the host embeds this folder.
const outDir = process.env.TALLYWISE_UI_OUT ?? resolve(uiDir, '../build/ui-dist');
// The maker's model-list address comes from CMake (TALLYWISE_MODELS_URL); a page built without
// it has no published list and prices with the built-in catalog.
const modelsUrl = process.env.TALLYWISE_MODELS_URL ?? '';
// The application's version from CMake: what the page keeps of an analysis is only reused by the
// build that made it.
const version = process.env.TALLYWISE_VERSION ?? 'unversioned';

export default defineConfig({
  root: uiDir,
  base: '/',
  publicDir: resolve(uiDir, 'public'),
  plugins: [preact()],
  define: { __TALLYWISE_MODELS_URL__: JSON.stringify(modelsUrl), __TALLYWISE_VERSION__: JSON.stringify(version) },
  build: {
    outDir,
    emptyOutDir: true,
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        // The font faces keep fixed names under /fonts/, where the page's font list expects them.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.woff2')) ? 'fonts/[name][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});
