// The application icons from the figure model: the resting mochi, at whole-pixel scale where it
// fits and drawn smaller by the model where it does not.

import { renderFrame } from '../shared/frame';
import { makePose } from '../shared/pet_pose';
import { PixelGrid } from '../shared/pixel_grid';

export const iconSizes = [16, 24, 32, 48, 64, 128, 256] as const;

/** The resting pet of body size `s`, cropped to what it draws. */
function restingPet(s: number): PixelGrid {
  const frame = renderFrame(makePose({ w: s, h: s }));
  const b = frame.bounds();
  return b === null ? frame : frame.crop(b.x, b.y, b.w, b.h);
}

/** One square icon of `size` pixels with the pet centred, never smoothed: of the body sizes the
 * model draws, the one that fills the most of the square at a whole-pixel scale (the larger
 * scale on a tie), with a one-pixel margin. */
export function renderAppIcon(size: number): PixelGrid {
  let best = { pet: restingPet(6), scale: 1, drawn: 0 };
  for (let s = 6; s <= 24; s++) {
    const pet = restingPet(s);
    const side = Math.max(pet.width, pet.height);
    const scale = Math.floor((size - 2) / side);
    if (scale < 1) continue;
    const drawn = scale * side;
    if (drawn > best.drawn || (drawn === best.drawn && scale > best.scale)) best = { pet, scale, drawn };
  }
  const { pet, scale } = best;
  const icon = new PixelGrid(size, size);
  const left = Math.floor((size - pet.width * scale) / 2);
  const top = Math.floor((size - pet.height * scale) / 2);
  for (let y = 0; y < pet.height; y++) {
    for (let x = 0; x < pet.width; x++) {
      if (pet.filled(x, y)) icon.fill(left + x * scale, top + y * scale, scale, scale, pet.pixel(x, y));
    }
  }
  return icon;
}
