// One complete frame: ground shadow, rope, figure, keyboard with paws, particles.

import { FRAME_HEIGHT, FRAME_WIDTH, headTopRow, renderBody } from './figure';
import { basePalette, bodyPalette } from './palette';
import { particlePixel, type Particle, type PetPose } from './pet_pose';
import { PixelGrid } from './pixel_grid';
import { particleSprite } from './sprites';

function drawShadow(frame: PixelGrid, pose: PetPose): void {
  const lift = Math.max(0, -pose.dy);
  const r = Math.max(3, Math.floor(pose.w / 2) - 1 - Math.floor(lift / 2));
  const c = 24 + pose.dx;
  frame.fill(c - r, 38, 2 * r, 1, basePalette.shadow);
  frame.fill(c - r + 2, 39, Math.max(0, 2 * r - 4), 1, basePalette.shadow);
}

/** The rope hangs from the top of the frame to just above the head; its knots move with the climb. */
function drawRope(frame: PixelGrid, pose: PetPose): void {
  const c = 24 + pose.dx;
  const top = headTopRow(renderBody(pose, false));
  for (let y = 0; y < top - 1; y++) frame.set(c, y, basePalette.ink);
  for (let y = (pose.climb % 3) + 1; y < top - 2; y += 4) frame.set(c - 1, y, basePalette.ink);
}

// The keyboard and the paws are drawn on small grids with room for their outline and then placed.
const KEYBOARD_X = 11;
const KEYBOARD_Y = 33;
const PAWS_X = 16;
const PAWS_Y = 31;

function drawKeyboard(frame: PixelGrid, pose: PetPose): void {
  const board = new PixelGrid(26, 6);
  board.fill(1, 1, 24, 4, basePalette.keyboard);
  board.fill(1, 1, 24, 1, basePalette.keyboardTop);
  board.fill(1, 4, 24, 1, basePalette.keyboardShade);
  for (let row = 0; row < 2; row++) {
    for (let j = 0; j < 11; j++) {
      const lit = row * 11 + j === pose.litKey;
      board.set(
        14 + 2 * j - KEYBOARD_X,
        35 + row - KEYBOARD_Y,
        lit ? bodyPalette.body : basePalette.keyboardKey,
      );
    }
  }
  board.outline(basePalette.ink);
  frame.draw(board, KEYBOARD_X, KEYBOARD_Y);

  const paws = new PixelGrid(16, 5);
  [17, 28].forEach((x, index) => {
    const top = (index === pose.pawDown ? 33 : 32) - PAWS_Y;
    paws.fill(x - PAWS_X, top, 3, 1, bodyPalette.body);
    paws.fill(x - PAWS_X, top + 1, 3, 1, bodyPalette.shade);
  });
  paws.outline(basePalette.ink);
  frame.draw(paws, PAWS_X, PAWS_Y);
}

/** The complete 48 × 44 frame of a pose with its particles. */
export function renderFrame(pose: PetPose, particles: readonly Particle[] = []): PixelGrid {
  const frame = new PixelGrid(FRAME_WIDTH, FRAME_HEIGHT);
  if (pose.shadow) drawShadow(frame, pose);
  if (pose.climb >= 0) drawRope(frame, pose);
  frame.draw(renderBody(pose));
  if (pose.paws === 'keyboard') drawKeyboard(frame, pose);
  for (const p of particles) frame.draw(particleSprite(p.kind), particlePixel(p.x), particlePixel(p.y));
  return frame;
}
