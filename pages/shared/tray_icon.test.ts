import { afterEach, describe, expect, it } from 'vitest';
import { renderShapeIcon } from './figure';
import { applyBodyColor, basePalette, bodyPalette } from './palette';
import type { PixelGrid, Rgba } from './pixel_grid';
import { shapeKeys } from './shapes';
import { trayIconImage } from './tray_icon';

afterEach(() => applyBodyColor('mint'));

const same = (a: Rgba, b: Rgba) => a.every((v, i) => v === b[i]);

/** The colours a grid uses, as "r,g,b,a" strings. */
function colours(grid: PixelGrid): Set<string> {
  const out = new Set<string>();
  for (let y = 0; y < grid.height; y++)
    for (let x = 0; x < grid.width; x++) if (grid.filled(x, y)) out.add(grid.pixel(x, y).join());
  return out;
}

describe('trayIconImage', () => {
  it('elsewhere: 32x32, the silhouette scaled whole in the body colour, centred, with an ink ring', () => {
    for (const shape of shapeKeys) {
      const icon = renderShapeIcon(shape);
      const image = trayIconImage(shape, 'linux');
      expect([image.width, image.height]).toEqual([32, 32]);
      const a = Math.max(1, Math.floor(28 / Math.max(icon.width, icon.height)));
      const left = Math.round((32 - icon.width * a) / 2);
      const top = Math.round((32 - icon.height * a) / 2);
      for (let j = 0; j < icon.height; j++) {
        for (let i = 0; i < icon.width; i++) {
          // A block's far corner is body-coloured exactly where the silhouette is filled.
          const x = left + i * a + (a - 1);
          const y = top + j * a + (a - 1);
          expect(same(image.pixel(x, y), bodyPalette.body)).toBe(icon.filled(i, j));
        }
      }
      expect(colours(image)).toEqual(new Set([bodyPalette.body.join(), basePalette.ink.join()]));
      // The ring: every ink pixel touches the body, and the body never touches the transparent.
      for (let y = 0; y < 32; y++)
        for (let x = 0; x < 32; x++) {
          const p = image.pixel(x, y);
          const near = [
            image.pixel(x - 1, y),
            image.pixel(x + 1, y),
            image.pixel(x, y - 1),
            image.pixel(x, y + 1),
          ];
          if (same(p, basePalette.ink)) expect(near.some((n) => same(n, bodyPalette.body))).toBe(true);
          if (same(p, bodyPalette.body)) expect(near.every((n) => n[3] > 0)).toBe(true);
        }
    }
  });

  it('follows the body colour and the shape', () => {
    const mint = trayIconImage('cat', 'linux');
    applyBodyColor('pink');
    const pink = trayIconImage('cat', 'linux');
    expect(colours(pink)).toEqual(new Set([bodyPalette.body.join(), basePalette.ink.join()]));
    expect(colours(mint)).not.toEqual(colours(pink));
    expect(trayIconImage('bear', 'linux').data).not.toEqual(pink.data);
  });

  it('on macOS: a black template (2w + 4) x 36 with 2x2 blocks, vertically centred', () => {
    const icon = renderShapeIcon('rabbit');
    const image = trayIconImage('rabbit', 'macos');
    expect([image.width, image.height]).toEqual([2 * icon.width + 4, 36]);
    const top = Math.round((36 - 2 * icon.height) / 2);
    for (let j = 0; j < icon.height; j++)
      for (let i = 0; i < icon.width; i++)
        for (const [dx, dy] of [
          [0, 0],
          [1, 1],
        ])
          expect(image.filled(2 + 2 * i + dx, top + 2 * j + dy)).toBe(icon.filled(i, j));
    expect(colours(image)).toEqual(new Set(['0,0,0,255']));
  });
});
