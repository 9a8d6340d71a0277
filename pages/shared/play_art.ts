// The play page's pictures: the ladder with its trail, the little walker figure, and dice.

import { renderBody } from './figure';
import {
  ladderWidth,
  LADDER_BOTTOM,
  LADDER_HEIGHT,
  LADDER_TOP,
  railX,
  RAIL_SPACING,
  rowY,
  type Ladder,
  type PathPoint,
} from './ladder';
import { basePalette, bodyPalette } from './palette';
import { makePose } from './pet_pose';
import { PixelGrid, type Rgba } from './pixel_grid';
import type { ShapeKey } from './shapes';

export const railColour: Rgba = [126, 142, 154, 255];

/** The ladder image with rails, rungs and, over them, the trail in `trailColour`. */
export function drawLadder(
  ladder: Ladder,
  trail: readonly PathPoint[] = [],
  trailColour: Rgba = bodyPalette.body,
): PixelGrid {
  const grid = new PixelGrid(ladderWidth(ladder.cols), LADDER_HEIGHT);
  for (let i = 0; i < ladder.cols; i++)
    grid.fill(railX(i), LADDER_TOP, 1, LADDER_BOTTOM - LADDER_TOP + 1, railColour);
  ladder.rungs.forEach((row, r) => {
    row.forEach((rung, i) => {
      if (rung) grid.fill(railX(i), rowY(r), RAIL_SPACING + 1, 1, railColour);
    });
  });
  for (let i = 1; i < trail.length; i++) {
    const a = trail[i - 1];
    const b = trail[i];
    const w = Math.abs(b.x - a.x) + 1;
    const h = Math.abs(b.y - a.y) + 1;
    grid.fill(Math.min(a.x, b.x), Math.min(a.y, b.y), w, h, trailColour);
  }
  return grid;
}

/** How the walker moves: climbing, stepping sideways, or standing when both are absent. */
export interface WalkerMotion {
  climb?: number;
  step?: number;
  /** 1 facing right, −1 facing left. */
  face?: number;
}

/** Draws the small figure (12 × 12, no shadow) with its feet on the point (x, y) of the target. */
export function drawWalker(
  target: PixelGrid,
  x: number,
  y: number,
  shape: ShapeKey,
  motion: WalkerMotion = {},
): void {
  const face = motion.face ?? 1;
  const pose = makePose({
    shape,
    w: 12,
    h: 12,
    shadow: false,
    step: motion.step ?? -1,
    climb: motion.climb ?? -1,
    face,
    lookX: motion.step !== undefined ? face : 0,
    lookY: motion.climb !== undefined ? 1 : 0,
  });
  target.draw(renderBody(pose), Math.round(x) - 24, Math.round(y) - 37);
}

/** The pips of each face as (column, row) cells of a 3 × 3 grid. */
export const pipLayout: Record<number, readonly (readonly [number, number])[]> = {
  1: [[1, 1]],
  2: [
    [0, 0],
    [2, 2],
  ],
  3: [
    [0, 0],
    [1, 1],
    [2, 2],
  ],
  4: [
    [0, 0],
    [2, 0],
    [0, 2],
    [2, 2],
  ],
  5: [
    [0, 0],
    [2, 0],
    [1, 1],
    [0, 2],
    [2, 2],
  ],
  6: [
    [0, 0],
    [2, 0],
    [0, 1],
    [2, 1],
    [0, 2],
    [2, 2],
  ],
};

export const DIE_SIZE = 15;
const DIE_PITCH = 20;

/** The dice side by side: ink border with cut corners, paper face, 3 × 3 ink pips. */
export function drawDice(faces: readonly number[]): PixelGrid {
  const n = faces.length;
  const grid = new PixelGrid(Math.max(0, n * DIE_SIZE + (n - 1) * 5), DIE_SIZE);
  const { ink, paper } = basePalette;
  faces.forEach((face, k) => {
    const x0 = DIE_PITCH * k;
    grid.fill(x0, 0, DIE_SIZE, DIE_SIZE, ink);
    grid.fill(x0 + 1, 1, DIE_SIZE - 2, DIE_SIZE - 2, paper);
    for (const [x, y] of [
      [x0, 0],
      [x0 + 14, 0],
      [x0, 14],
      [x0 + 14, 14],
    ]) {
      grid.clear(x, y);
    }
    for (const [c, r] of pipLayout[face] ?? []) grid.fill(x0 + 2 + 4 * c, 2 + 4 * r, 3, 3, ink);
  });
  return grid;
}
