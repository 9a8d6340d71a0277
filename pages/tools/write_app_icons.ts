// Writes the hicolor application icons for the packages: <folder>/<n>x<n>/apps/<id>.png.
// Usage: vite-node tools/write_app_icons.ts -- <output folder>

import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { iconSizes, renderAppIcon } from './app_icons';
import { encodePng } from './png';

const appId = 'com.lanternmill.mochi';
const args = process.argv.slice(2).filter((a) => a !== '--');
const outDir = resolve(args[0] ?? 'icons');
for (const size of iconSizes) {
  const folder = join(outDir, `${size}x${size}`, 'apps');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${appId}.png`), encodePng(size, size, renderAppIcon(size).data));
}
