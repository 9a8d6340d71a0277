import { basePalette } from './palette';
import type { ParticleKind } from './pet_pose';
import { PixelGrid, type Rgba } from './pixel_grid';

interface SpriteArt {
  rows: readonly string[];
  colour: Rgba;
  outlined: boolean;
}

const spriteArt: Record<ParticleKind, SpriteArt> = {
  heart: { rows: ['.#.#.', '#####', '.###.', '..#..'], colour: basePalette.heart, outlined: true },
  zBig: { rows: ['#####', '...##', '..##.', '.##..', '#####'], colour: basePalette.sleep, outlined: true },
  zSmall: { rows: ['####', '..##', '.##.', '####'], colour: basePalette.sleep, outlined: true },
  sweat: { rows: ['.#.', '###', '###'], colour: basePalette.sweat, outlined: true },
  steam: { rows: ['.##.', '####', '.##.'], colour: basePalette.white, outlined: true },
  star: { rows: ['.#.', '###', '.#.'], colour: basePalette.spark, outlined: true },
  rain: { rows: ['#', '#'], colour: basePalette.rain, outlined: false },
  snow: { rows: ['.#.', '###', '.#.'], colour: basePalette.white, outlined: true },
};

export const particleKinds = Object.keys(spriteArt) as ParticleKind[];

const sprites = new Map<ParticleKind, PixelGrid>();

/** The particle's sprite: its pattern at (1, 1) of a grid one pixel larger on every side. */
export function particleSprite(kind: ParticleKind): PixelGrid {
  let sprite = sprites.get(kind);
  if (sprite === undefined) {
    const art = spriteArt[kind];
    sprite = new PixelGrid(art.rows[0].length + 2, art.rows.length + 2);
    sprite.stamp(art.rows, 1, 1, art.colour);
    if (art.outlined) sprite.outline(basePalette.ink);
    sprites.set(kind, sprite);
  }
  return sprite;
}

const pawRows = [
  '.##..##..##.',
  '.##..##..##.',
  '............',
  '..########..',
  '.##########.',
  '.##########.',
  '..########..',
  '...######...',
];

/** The paw print shown as the mouse cursor over the pet: three toes above a pad. */
export function renderPawCursor(): PixelGrid {
  const grid = new PixelGrid(14, 10);
  grid.stamp(pawRows, 1, 1, basePalette.ink);
  grid.outline(basePalette.white);
  return grid;
}
