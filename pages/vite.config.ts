/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

// The pixel font comes from its npm package; it ships as /fonts/Galmuri11.ttf with its licence.
const fontFiles: Record<string, string> = {
  'fonts/Galmuri11.ttf': 'node_modules/galmuri/dist/Galmuri11.ttf',
  'fonts/Galmuri-OFL.txt': 'node_modules/galmuri/ofl.md',
};

function pixelFont(): Plugin {
  const source = (name: string) => readFileSync(resolve(import.meta.dirname, fontFiles[name]));
  return {
    name: 'mochi-pixel-font',
    generateBundle() {
      for (const fileName of Object.keys(fontFiles)) {
        this.emitFile({ type: 'asset', fileName, source: source(fileName) });
      }
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const name = (request.url ?? '').replace(/^\//, '').split('?')[0];
        if (!Object.hasOwn(fontFiles, name)) return next();
        response.setHeader('Content-Type', name.endsWith('.ttf') ? 'font/ttf' : 'text/plain; charset=utf-8');
        response.end(source(name));
      });
    },
  };
}

export default defineConfig({
  base: './',
  plugins: [pixelFont()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(import.meta.dirname, 'index.html'),
        play: resolve(import.meta.dirname, 'play.html'),
        settings: resolve(import.meta.dirname, 'settings.html'),
      },
    },
  },
  test: {
    environment: 'node',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
