// The tray icon drawn from the current shape's silhouette.
import { renderShapeIcon } from './figure';
import { basePalette, bodyPalette } from './palette';
import { PixelGrid } from './pixel_grid';
import type { ShapeKey } from './shapes';

/**
 * On macOS a black template image (2w + 4) x 36, each silhouette pixel a 2x2 block; elsewhere a
 * 32x32 image in the current body colour, scaled by a whole number and outlined in ink.
 */
export function trayIconImage(shape: ShapeKey, platform: string): PixelGrid {
  const icon = renderShapeIcon(shape);
  const { width: w, height: h } = icon;
  if (platform === 'macos') {
    const image = new PixelGrid(2 * w + 4, 36);
    const top = Math.round((36 - 2 * h) / 2);
    for (let j = 0; j < h; j++)
      for (let i = 0; i < w; i++)
        if (icon.filled(i, j)) image.fill(2 + 2 * i, top + 2 * j, 2, 2, [0, 0, 0, 255]);
    return image;
  }
  const image = new PixelGrid(32, 32);
  const a = Math.max(1, Math.floor(28 / Math.max(w, h)));
  const left = Math.round((32 - w * a) / 2);
  const top = Math.round((32 - h * a) / 2);
  for (let j = 0; j < h; j++)
    for (let i = 0; i < w; i++)
      if (icon.filled(i, j)) image.fill(left + i * a, top + j * a, a, a, bodyPalette.body);
  image.outline(basePalette.ink);
  return image;
}
