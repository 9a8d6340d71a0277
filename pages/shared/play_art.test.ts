import { describe, expect, it } from 'vitest';
import { traceLadder, type Ladder } from './ladder';
import { renderBody } from './figure';
import { basePalette } from './palette';
import { makePose } from './pet_pose';
import { PixelGrid, type Rgba } from './pixel_grid';
import { drawDice, drawLadder, drawWalker, pipLayout, railColour } from './play_art';
import { shapeKeys } from './shapes';

const trailColour: Rgba = [250, 10, 20, 255];
const none: Rgba = [0, 0, 0, 0];

describe('drawLadder', () => {
  const ladder: Ladder = { cols: 3, rungs: [[true, false], [false, true], ...Array(6).fill([false, false])] };

  it('paints rails from row 20 to 132 and each rung from rail to rail, on a clear image', () => {
    const grid = drawLadder(ladder, [], trailColour);
    expect([grid.width, grid.height]).toEqual([120, 150]);
    const cases: [number, number, Rgba][] = [
      [20, 20, railColour],
      [100, 132, railColour],
      [20, 19, none],
      [60, 133, none],
      [21, 31, none],
      [21, 32, railColour], // row 0, gap 0
      [60, 32, railColour],
      [61, 32, none],
      [80, 45, railColour], // row 1, gap 1
      [40, 45, none],
      [0, 0, none],
    ];
    for (const [x, y, colour] of cases) expect(grid.pixel(x, y), `${x},${y}`).toEqual(colour);
  });

  it('paints the trail over the ladder, corners included', () => {
    const { path } = traceLadder(ladder, 0);
    const grid = drawLadder(ladder, path, trailColour);
    // Down rail 0, along the row 0 rung, down rail 1 to the row 1 rung, along it, down rail 2.
    for (const [x, y] of [
      [20, 20],
      [20, 32],
      [40, 32],
      [60, 32],
      [60, 40],
      [80, 45],
      [100, 132],
    ]) {
      expect(grid.pixel(x, y), `${x},${y}`).toEqual(trailColour);
    }
    for (const [x, y] of [
      [20, 40],
      [60, 20],
      [100, 30],
    ]) {
      expect(grid.pixel(x, y), `${x},${y}`).toEqual(railColour);
    }
  });
});

describe('drawWalker', () => {
  it.each(shapeKeys)('stands the %s with its feet on the point, centred on it', (shape) => {
    const grid = new PixelGrid(120, 150);
    drawWalker(grid, 60.4, 132.2, shape);
    const b = grid.bounds()!;
    // The feet's lowest row is the point's row; their ink outline runs just below.
    expect(b.y + b.h - 1).toBe(133);
    const row = (y: number) => Array.from({ length: grid.width }, (_, x) => grid.pixel(x, y).join());
    expect(
      row(133)
        .filter((p) => p !== none.join())
        .every((p) => p === basePalette.ink.join()),
    ).toBe(true);
    expect(row(132)).toContain(basePalette.bodyShade.join()); // the shaded underside of the feet
    expect(Math.abs(b.x + b.w / 2 - 60.5)).toBeLessThanOrEqual(1.5);
    // Small: the 12-pixel figure, narrower than the desktop pet's 18.
    expect(b.w).toBeLessThan(renderBody(makePose({ shape })).bounds()!.w - 4);
  });

  it('turns with its facing while stepping and keeps the pose it is given', () => {
    const right = new PixelGrid(48, 44);
    const left = new PixelGrid(48, 44);
    drawWalker(right, 24, 37, 'mochi', { step: 1, face: 1 });
    drawWalker(left, 24, 37, 'mochi', { step: 1, face: -1 });
    expect(right.data).not.toEqual(left.data);
    const climbing = new PixelGrid(48, 44);
    drawWalker(climbing, 24, 37, 'mochi', { climb: 0 });
    expect(climbing.data).not.toEqual(right.data);
  });
});

describe('dice', () => {
  it('lays out the pips of each face', () => {
    expect(
      Object.fromEntries(Object.entries(pipLayout).map(([face, cells]) => [face, cells.join(' ')])),
    ).toEqual({
      1: '1,1',
      2: '0,0 2,2',
      3: '0,0 1,1 2,2',
      4: '0,0 2,0 0,2 2,2',
      5: '0,0 2,0 1,1 0,2 2,2',
      6: '0,0 2,0 0,1 2,1 0,2 2,2',
    });
  });

  /** The face a die shows, read back from its pixels: the number of 3 × 3 ink squares inside. */
  function readDie(grid: PixelGrid, x0: number): number {
    let pips = 0;
    for (let r = 0; r < 3; r++) {
      for (let c = 0; c < 3; c++) {
        const x = x0 + 2 + 4 * c;
        const y = 2 + 4 * r;
        const inked = [0, 1, 2].every((j) =>
          [0, 1, 2].every((i) => grid.pixel(x + i, y + j)[0] === basePalette.ink[0]),
        );
        if (inked) pips++;
      }
    }
    return pips;
  }

  it.each([[[1]], [[6, 2]], [[3, 4, 5]], [[1, 2, 3, 4, 5]], [[6, 6, 6, 6, 6]]])('draws %j', (faces) => {
    const grid = drawDice(faces);
    expect([grid.width, grid.height]).toEqual([faces.length * 15 + (faces.length - 1) * 5, 15]);
    faces.forEach((face, k) => {
      const x0 = 20 * k;
      expect(readDie(grid, x0)).toBe(face);
      for (const [x, y] of [
        [x0, 0],
        [x0 + 14, 0],
        [x0, 14],
        [x0 + 14, 14],
      ]) {
        expect(grid.alpha(x, y)).toBe(0);
      }
      expect(grid.pixel(x0 + 7, 0)).toEqual(basePalette.ink);
      expect(grid.pixel(x0 + 1, 1)).toEqual(basePalette.paper);
      if (k > 0) expect(grid.alpha(x0 - 3, 7)).toBe(0); // the gap between dice
    });
  });
});
