// The ladder game: a ladder of 2 to 6 rails with rungs in 8 rows, the path down one rail, and
// where a walker is on that path after a distance. Units are ladder image pixels.

import { randomIndex, type Random } from './random';

export const LADDER_ROWS = 8;
export const MAX_NAMES = 6;
export const RAIL_SPACING = 40;
export const LADDER_TOP = 20;
export const LADDER_BOTTOM = 132;
export const LADDER_HEIGHT = 150;
/** Ladder pixels per second. */
export const LADDER_SPEED = 150;

export interface Ladder {
  cols: number;
  /** One list per row; entry i is a rung between rail i and rail i + 1. */
  rungs: boolean[][];
}

export interface PathPoint {
  x: number;
  y: number;
  /** True when the segment ending here is vertical, false when it runs along a rung. */
  climb: boolean;
}

export interface LadderWalk {
  path: PathPoint[];
  from: number;
  to: number;
  dist: number;
  total: number;
}

export const ladderWidth = (cols: number): number => cols * RAIL_SPACING;
export const railX = (rail: number): number => 20 + RAIL_SPACING * rail;
export const rowY = (row: number): number => Math.round(LADDER_TOP + ((row + 1) * 112) / 9);

/** A fresh ladder: random rungs that never sit side by side or one above the other at one gap, then one
 *  more rung for every rail that no rung touches. */
export function makeLadder(cols: number, random: Random): Ladder {
  const gaps = Math.max(0, cols - 1);
  const rungs = Array.from({ length: LADDER_ROWS }, () => new Array<boolean>(gaps).fill(false));
  rungs.forEach((row, r) => {
    for (let i = 0; i < gaps; i++) {
      if ((i === 0 || !row[i - 1]) && (r === 0 || !rungs[r - 1][i]) && random() < 0.5) row[i] = true;
    }
  });
  if (gaps === 0) return { cols, rungs };
  for (let c = 0; c < cols; c++) {
    if (rungs.some((row) => row[c] || row[c - 1])) continue;
    // An untouched rail's gap never held a rung, so no rung can sit above or below the new one.
    const g = c === cols - 1 ? c - 1 : c;
    const free = rungs.flatMap((row, r) => (row[g - 1] || row[g + 1] ? [] : [r]));
    rungs[free[randomIndex(random, free.length)]][g] = true;
  }
  return { cols, rungs };
}

/** The path from the top of a rail to the bottom, turning at every rung it meets, and its end rail. */
export function traceLadder(ladder: Ladder, start: number): { path: PathPoint[]; end: number } {
  let rail = start;
  const path: PathPoint[] = [{ x: railX(rail), y: LADDER_TOP, climb: true }];
  ladder.rungs.forEach((row, r) => {
    path.push({ x: railX(rail), y: rowY(r), climb: true });
    if (row[rail]) rail += 1;
    else if (rail > 0 && row[rail - 1]) rail -= 1;
    else return;
    path.push({ x: railX(rail), y: rowY(r), climb: false });
  });
  path.push({ x: railX(rail), y: LADDER_BOTTOM, climb: true });
  return { path, end: rail };
}

/** The sum of the segments' lengths, each |Δx| + |Δy|. */
export function pathLength(path: readonly PathPoint[]): number {
  let total = 0;
  for (let i = 1; i < path.length; i++) {
    total += Math.abs(path[i].x - path[i - 1].x) + Math.abs(path[i].y - path[i - 1].y);
  }
  return total;
}

export function startWalk(ladder: Ladder, from: number): LadderWalk {
  const { path, end } = traceLadder(ladder, from);
  return { path, from, to: end, dist: 0, total: pathLength(path) };
}

/** The walk moved on by `seconds`, never beyond its end. */
export function advanceWalk(walk: LadderWalk, seconds: number): LadderWalk {
  return { ...walk, dist: Math.min(walk.total, walk.dist + LADDER_SPEED * Math.max(0, seconds)) };
}

export interface WalkFrame {
  x: number;
  y: number;
  /** Points already passed plus the current position, rounded; the whole path at the end. */
  trail: PathPoint[];
  climbing: boolean;
  /** Climb or step phase, 0 to 3. */
  phase: number;
  /** 1 facing right, −1 facing left; 1 while climbing. */
  face: number;
  done: boolean;
}

/** Where the walker is and how it moves at the walk's distance. */
export function walkFrame(walk: LadderWalk): WalkFrame {
  const { path, dist } = walk;
  const phase = Math.floor(dist / 4) % 4;
  let covered = 0;
  for (let i = 1; i < path.length; i++) {
    const a = path[i - 1];
    const b = path[i];
    const length = Math.abs(b.x - a.x) + Math.abs(b.y - a.y);
    if (covered + length <= dist) {
      covered += length;
      continue;
    }
    const t = (dist - covered) / length;
    const x = a.x + (b.x - a.x) * t;
    const y = a.y + (b.y - a.y) * t;
    const face = b.climb ? 1 : Math.sign(b.x - a.x);
    const here = { x: Math.round(x), y: Math.round(y), climb: b.climb };
    return { x, y, trail: [...path.slice(0, i), here], climbing: b.climb, phase, face, done: false };
  }
  const last = path[path.length - 1];
  return { x: last.x, y: last.y, trail: [...path], climbing: true, phase, face: 1, done: true };
}
