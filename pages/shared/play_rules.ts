// The pick-one draw and the dice: what chance decides and how long each step waits.

import { randomIndex, type Random } from './random';
import { uiText } from './texts';

export const MAX_ITEMS = 12;

export interface PickPlan {
  /** Number of the last step; steps run from 0 to `last`. */
  last: number;
  /** The cell the pick ends on. */
  end: number;
}

/** Two uniform draws e and f over the cells; the run makes two full rounds and e + f more steps. */
export function planPick(count: number, random: Random): PickPlan {
  const last = 2 * count + randomIndex(random, count) + randomIndex(random, count);
  return { last, end: last % count };
}

/** Milliseconds between step n and step n + 1: 70, then slowing by 26 ms a step over the last ten. */
export function pickStepDelay(n: number, last: number): number {
  return 70 + Math.max(0, 260 - (last - (n + 1)) * 26);
}

/** The row the token's walker stands on at step n: a 2-pixel hop on even steps. */
export const pickHopY = (n: number): number => (n % 2 === 0 ? 35 : 37);
export const PICK_STAND_Y = 37;

export const DICE_FRAMES = 11;
export const DEFAULT_DICE = 2;
export const MAX_DICE = 5;

/** Milliseconds after the i-th tumbling frame (1 to 11). */
export const diceFrameDelay = (i: number): number => 60 + 12 * i;

export function rollFaces(count: number, random: Random): number[] {
  return Array.from({ length: count }, () => 1 + randomIndex(random, 6));
}

/** The sum alone for one die; the sum text for more. */
export function diceResultText(faces: readonly number[]): string {
  const total = faces.reduce((a, b) => a + b, 0);
  return faces.length === 1 ? String(total) : uiText.play.sum({ total });
}
