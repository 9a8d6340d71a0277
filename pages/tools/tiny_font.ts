// A 3 × 5 pixel font for the labels of the contact sheet: capitals, digits and a few signs.

import type { PixelGrid, Rgba } from '../shared/pixel_grid';

/** Each glyph's five rows of three pixels, joined. */
const glyphs: Record<string, string> = {
  A: '.#.#.#####.##.#',
  B: '##.#.###.#.###.',
  C: '.###..#..#...##',
  D: '##.#.##.##.###.',
  E: '####..##.#..###',
  F: '####..##.#..#..',
  G: '.###..#.##.#.##',
  H: '#.##.#####.##.#',
  I: '###.#..#..#.###',
  J: '..#..#..##.#.#.',
  K: '#.##.###.#.##.#',
  L: '#..#..#..#..###',
  M: '#.########.##.#',
  N: '##.#.##.##.##.#',
  O: '.#.#.##.##.#.#.',
  P: '##.#.###.#..#..',
  Q: '.#.#.##.###..##',
  R: '##.#.###.#.##.#',
  S: '.###...#...###.',
  T: '###.#..#..#..#.',
  U: '#.##.##.##.####',
  V: '#.##.##.##.#.#.',
  W: '#.##.########.#',
  X: '#.##.#.#.#.##.#',
  Y: '#.##.#.#..#..#.',
  Z: '###..#.#.#..###',
  '0': '####.##.##.####',
  '1': '.#.##..#..#.###',
  '2': '##...#.#.#..###',
  '3': '##...#.#...###.',
  '4': '#.##.####..#..#',
  '5': '####..##...###.',
  '6': '.###..####.####',
  '7': '###..#.#..#..#.',
  '8': '####.#####.####',
  '9': '####.####..###.',
  '-': '......###......',
  '+': '....#.###.#....',
  '%': '#.#..#.#.#..#.#',
  '.': '.............#.',
  ' ': '...............',
};

/** Writes upper-case text with its top-left corner at (x, y), each font pixel scale × scale. */
export function drawLabel(
  grid: PixelGrid,
  text: string,
  x: number,
  y: number,
  colour: Rgba,
  scale = 2,
): void {
  let cx = x;
  for (const ch of text.toUpperCase()) {
    const bits = glyphs[ch] ?? glyphs[' '];
    for (let i = 0; i < 15; i++) {
      if (bits[i] === '#')
        grid.fill(cx + (i % 3) * scale, y + Math.floor(i / 3) * scale, scale, scale, colour);
    }
    cx += 4 * scale;
  }
}
