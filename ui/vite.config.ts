import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';
import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

const uiDir = fileURLToPath(new URL('.', import.meta.url));
// The build tree holds everything generated; the host embeds this folder.
const outDir = process.env.TALLYWISE_UI_OUT ?? resolve(uiDir, '../build/ui-dist');

export default defineConfig({
  root: uiDir,
  base: '/',
  publicDir: resolve(uiDir, 'public'),
  plugins: [preact()],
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
