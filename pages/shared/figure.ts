// The pet's figure: body outline with ears, feet, shading and face, drawn from a pose.

import { basePalette, bodyPalette } from './palette';
import { makePose, type PetPose } from './pet_pose';
import { PixelGrid, type Rgba } from './pixel_grid';
import {
  eyeOffsets,
  Hit,
  hitFeature,
  OUTLINE_SAMPLES,
  outlineTable,
  shapeEars,
  type ShapeFeature,
  type ShapeKey,
} from './shapes';

export const FRAME_WIDTH = 48;
export const FRAME_HEIGHT = 44;

const TAU = Math.PI * 2;

/** Where and how large a pose's body is drawn, and how far its morph has come. */
export interface BodyTransform {
  sx: number;
  sy: number;
  cx: number;
  cy: number;
  /** Eased morph progress, 1 when not morphing. */
  e: number;
  from: Float64Array;
  to: Float64Array;
}

/** Eased morph progress of a pose: slow start, slow end; 1 without a morph. */
export function morphEase(pose: PetPose): number {
  if (pose.morphFrom === null) return 1;
  const t = Math.min(100, Math.max(0, pose.morph)) / 100;
  return t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2;
}

/** The body's radius in shape units at angle theta, between the two outlines and with the morph wobble. */
export function bodyRadius(tr: BodyTransform, theta: number): number {
  let p = ((theta + Math.PI / 2) / TAU) * OUTLINE_SAMPLES;
  if (p < 0) p += OUTLINE_SAMPLES;
  else if (p >= OUTLINE_SAMPLES) p -= OUTLINE_SAMPLES;
  const kf = Math.floor(p);
  const f = p - kf;
  const k = kf % OUTLINE_SAMPLES;
  const k2 = (k + 1) % OUTLINE_SAMPLES;
  const { from, to, e } = tr;
  const u = to[k] + (to[k2] - to[k]) * f;
  if (e === 1) return u;
  const l = from[k] + (from[k2] - from[k]) * f;
  if (e === 0) return l;
  return (l + (u - l) * e) * (1 + 0.035 * Math.sin(Math.PI * e) * Math.sin(3 * theta + 1.3));
}

export function bodyTransform(pose: PetPose): BodyTransform {
  const to = outlineTable(pose.shape);
  const tr: BodyTransform = {
    sx: pose.w / 18,
    sy: pose.h / 18,
    cx: 24 + pose.dx,
    cy: 0,
    e: morphEase(pose),
    from: pose.morphFrom === null ? to : outlineTable(pose.morphFrom),
    to,
  };
  // The lowest body pixel rests on row 36 + dy whatever the shape, size or morph.
  tr.cy = 37 + pose.dy - bodyRadius(tr, Math.PI / 2) * 10 * tr.sy;
  return tr;
}

interface Layers {
  body: PixelGrid;
  overlay: PixelGrid | null;
  inner: PixelGrid | null;
}

interface GrownFeature {
  feature: ShapeFeature;
  growth: number;
  /** Vertical shift in shape units from ear drop and tilt. */
  shift: number;
  /** Bounds in shape units outside which the feature cannot be hit. */
  minX: number;
  maxX: number;
  minY: number;
  maxY: number;
}

/** Bounds of the feature grown by g around its anchor, with a small margin for rounding. */
function grown(feature: ShapeFeature, growth: number, shift: number): GrownFeature {
  let x0: number, x1: number, y0: number, y1: number;
  if (feature.kind === 'ellipse') {
    const r = Math.max(feature.rx, feature.ry);
    [x0, x1, y0, y1] = [feature.cx - r, feature.cx + r, feature.cy - r, feature.cy + r];
  } else {
    const xs = feature.pts.map((p) => p[0]);
    const ys = feature.pts.map((p) => p[1]);
    [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  }
  const m = 1e-9;
  return {
    feature,
    growth,
    shift,
    minX: feature.ax + (x0 - feature.ax) * growth - m,
    maxX: feature.ax + (x1 - feature.ax) * growth + m,
    minY: feature.ay + (y0 - feature.ay) * growth - m,
    maxY: feature.ay + (y1 - feature.ay) * growth + m,
  };
}

function featureList(pose: PetPose, tr: BodyTransform): GrownFeature[] {
  const drop = pose.earDrop / (10 * tr.sy);
  const tilt = pose.earTilt / (10 * tr.sy);
  const list: GrownFeature[] = [];
  const add = (shape: ShapeKey, growth: number) => {
    if (growth <= 0.02) return;
    for (const f of shapeEars(shape)) list.push(grown(f, growth, f.left ? drop + tilt : drop - tilt));
  };
  if (pose.morphFrom !== null && pose.morphFrom !== pose.shape) add(pose.morphFrom, 1 - tr.e);
  add(pose.shape, tr.e);
  return list;
}

const tableMaxima = new WeakMap<Float64Array, number>();

/** The largest radius of an outline table. */
function tableMax(table: Float64Array): number {
  let max = tableMaxima.get(table);
  if (max === undefined) {
    max = Math.max(...table);
    tableMaxima.set(table, max);
  }
  return max;
}

/** The columns and rows outside which neither the body nor an ear can reach, clamped to the frame. */
function reach(tr: BodyTransform, features: readonly GrownFeature[]): [number, number, number, number] {
  let r = Math.max(tableMax(tr.from), tableMax(tr.to));
  if (tr.e > 0 && tr.e < 1) r *= 1.035; // the morph wobble
  let [u0, u1, v0, v1] = [-r, r, -r, r];
  for (const g of features) {
    u0 = Math.min(u0, g.minX);
    u1 = Math.max(u1, g.maxX);
    v0 = Math.min(v0, g.minY + g.shift);
    v1 = Math.max(v1, g.maxY + g.shift);
  }
  const unitX = 10 * tr.sx;
  const unitY = 10 * tr.sy;
  return [
    Math.max(0, Math.floor(tr.cx + u0 * unitX - 0.5)),
    Math.min(FRAME_WIDTH - 1, Math.ceil(tr.cx + u1 * unitX - 0.5)),
    Math.max(0, Math.floor(tr.cy + v0 * unitY - 0.5)),
    Math.min(FRAME_HEIGHT - 1, Math.ceil(tr.cy + v1 * unitY - 0.5)),
  ];
}

function buildLayers(pose: PetPose, tr: BodyTransform): Layers {
  const body = new PixelGrid(FRAME_WIDTH, FRAME_HEIGHT);
  let overlay: PixelGrid | null = null;
  let inner: PixelGrid | null = null;
  const features = featureList(pose, tr);
  const bodyColour = bodyPalette.body;
  const earColour = bodyPalette.ear;
  const unitX = 10 * tr.sx;
  const unitY = 10 * tr.sy;
  const [x0, x1, y0, y1] = reach(tr, features);
  for (let y = y0; y <= y1; y++) {
    const v = (y + 0.5 - tr.cy) / unitY;
    for (let x = x0; x <= x1; x++) {
      const u = (x + 0.5 - tr.cx) / unitX;
      if (Math.sqrt(u * u + v * v) <= bodyRadius(tr, Math.atan2(v, u))) body.set(x, y, bodyColour);
      for (const g of features) {
        const vf = v - g.shift;
        if (u < g.minX || u > g.maxX || vf < g.minY || vf > g.maxY) continue;
        const hit = hitFeature(g.feature, g.growth, u, vf);
        if (hit === Hit.None) continue;
        if (g.feature.kind === 'ellipse' && g.feature.overlay) {
          overlay ??= new PixelGrid(FRAME_WIDTH, FRAME_HEIGHT);
          overlay.set(x, y, earColour);
        } else {
          body.set(x, y, bodyColour);
        }
        if (hit === Hit.Inner) {
          inner ??= new PixelGrid(FRAME_WIDTH, FRAME_HEIGHT);
          inner.set(x, y, basePalette.earInner);
        }
      }
    }
  }
  return { body, overlay, inner };
}

const walkShift = [0, 2, 0, -2];
const walkLiftLeft = [0, 1, 0, 0];
const walkLiftRight = [0, 0, 0, 1];

function drawFeet(body: PixelGrid, pose: PetPose): void {
  const o = 24 + pose.dx;
  const s = 36 + pose.dy;
  const colour = bodyPalette.body;
  if (pose.step >= 0) {
    const q = pose.step % 4;
    const shift = walkShift[q] * pose.face;
    body.fill(o - 5 + shift, s - walkLiftLeft[q], 4, 3, colour);
    body.fill(o + 1 - shift, s - walkLiftRight[q], 4, 3, colour);
  } else if (pose.climb >= 0) {
    const q = pose.climb % 2;
    body.fill(o - 4 - q, s, 3, 2, colour);
    body.fill(o + 1 + q, s, 3, 2, colour);
  } else if (pose.paws === 'feet' || pose.paws === 'dangle') {
    const h = pose.paws === 'feet' ? 2 : 3;
    body.fill(o - 5, s, 3, h, colour);
    body.fill(o + 2, s, 3, h, colour);
  }
}

/** Paints in `shade` every filled pixel whose right or lower neighbour is empty. */
function shadeEdges(grid: PixelGrid): void {
  const edge: number[] = [];
  for (let y = 0; y < grid.height; y++) {
    for (let x = 0; x < grid.width; x++) {
      if (grid.filled(x, y) && (!grid.filled(x + 1, y) || !grid.filled(x, y + 1))) edge.push(x, y);
    }
  }
  for (let i = 0; i < edge.length; i += 2) grid.set(edge[i], edge[i + 1], bodyPalette.shade);
}

export interface EyeAnchors {
  /** Row of both eyes' top. */
  y: number;
  left: number;
  right: number;
  /** Column between the eyes that the muzzle is centred on. */
  m: number;
}

/** Top-left corners of the two 2 × 3 eye cells. */
export function eyeAnchors(pose: PetPose, tr: BodyTransform = bodyTransform(pose)): EyeAnchors {
  const [toX, toY] = eyeOffsets[pose.shape];
  const [fromX, fromY] = eyeOffsets[pose.morphFrom ?? pose.shape];
  const pairX = fromX + (toX - fromX) * tr.e;
  const pairY = fromY + (toY - fromY) * tr.e;
  const a = (pairX / 44) * 10 * tr.sx;
  const line = tr.cy + (pairY / 44) * 10 * tr.sy;
  const y = Math.round(line - 1.5) + pose.lookY;
  const left = Math.round(tr.cx - a - 1) + pose.lookX;
  const right = Math.round(tr.cx + a - 1) + pose.lookX;
  return { y, left, right, m: (left + right + 2) / 2 };
}

function drawEye(grid: PixelGrid, pose: PetPose, x: number, y: number, left: boolean): void {
  const ink = basePalette.ink;
  switch (pose.eyes) {
    case 'open':
      grid.fill(x, y, 2, 3, ink);
      break;
    case 'sparkle':
      grid.fill(x, y, 2, 3, ink);
      grid.set(x + 1, y, basePalette.white);
      break;
    case 'half':
      grid.fill(x, y + 1, 2, 2, ink);
      break;
    case 'blink':
      grid.fill(x, y + 2, 2, 1, ink);
      break;
    case 'closed':
      grid.set(x - 1, y + 1, ink);
      grid.fill(x, y + 2, 2, 1, ink);
      grid.set(x + 2, y + 1, ink);
      break;
    case 'happy':
      grid.set(x - 1, y + 2, ink);
      grid.fill(x, y + 1, 2, 1, ink);
      grid.set(x + 2, y + 2, ink);
      break;
    case 'focus': {
      const near = left ? x : x + 1;
      const far = left ? x + 1 : x;
      grid.set(near, y, ink);
      grid.set(far, y + 1, ink);
      grid.set(near, y + 2, ink);
      break;
    }
  }
}

const dogMouth = ['#..#', '.##.'];
const bearSnout = ['.####.', '######', '.####.'];
const bearNose = ['####', '.##.'];
const chickBeak = ['.###.', '.###.', '..#..'];

function drawMuzzle(grid: PixelGrid, pose: PetPose, shape: ShapeKey, m: number, i: number): void {
  const ink = basePalette.ink;
  switch (shape) {
    case 'dog':
      grid.fill(m - 1, i - 1, 2, 1, ink);
      grid.stamp(dogMouth, m - 2, i, ink);
      if (pose.eyes === 'happy' || pose.blush) grid.fill(m - 1, i + 2, 2, 1, basePalette.heart);
      break;
    case 'cat':
      grid.fill(m - 1, i - 1, 2, 1, basePalette.earInner);
      grid.stamp(dogMouth, m - 2, i, ink);
      break;
    case 'rabbit':
      grid.fill(m - 1, i - 1, 2, 1, basePalette.earInner);
      break;
    case 'bear':
      grid.stamp(bearSnout, m - 3, i - 1, bodyPalette.light);
      grid.stamp(bearNose, m - 2, i - 1, ink);
      break;
    case 'chick':
      grid.stamp(chickBeak, m - 3, i - 1, basePalette.spark);
      break;
    case 'mochi':
    case 'hamster':
      break;
  }
}

function drawFace(grid: PixelGrid, pose: PetPose, tr: BodyTransform): void {
  const eyes = eyeAnchors(pose, tr);
  drawEye(grid, pose, eyes.left, eyes.y, true);
  drawEye(grid, pose, eyes.right, eyes.y, false);
  if (pose.blush || pose.shape === 'hamster') {
    grid.fill(eyes.left - 2, eyes.y + 3, 2, 1, basePalette.blush);
    grid.fill(eyes.right + 2, eyes.y + 3, 2, 1, basePalette.blush);
  }
  const i = eyes.y + 4;
  if (pose.mouth) {
    grid.fill(eyes.m - 1, i, 2, 2, basePalette.ink);
    return;
  }
  const shown = pose.morphFrom !== null && pose.morph < 60 ? pose.morphFrom : pose.shape;
  drawMuzzle(grid, pose, shown, eyes.m, i);
}

function recolorWhereFilled(target: PixelGrid, mask: PixelGrid, colour: Rgba): void {
  for (let y = 0; y < mask.height; y++) {
    for (let x = 0; x < mask.width; x++) if (mask.filled(x, y)) target.recolor(x, y, colour);
  }
}

/**
 * The figure alone on a 48 × 44 grid. Without the face it is a flat silhouette: no shading,
 * highlight, inner ears or outline either.
 */
export function renderBody(pose: PetPose, withFace = true): PixelGrid {
  const tr = bodyTransform(pose);
  const { body, overlay, inner } = buildLayers(pose, tr);
  drawFeet(body, pose);
  if (!withFace) {
    if (overlay !== null) body.draw(overlay);
    return body;
  }
  shadeEdges(body);
  if (pose.h >= 12) {
    const hx = Math.round(tr.cx - (19 / 44) * 10 * tr.sx);
    const hy = Math.round(tr.cy - (23 / 44) * 10 * tr.sy);
    body.recolor(hx, hy, bodyPalette.light);
    body.recolor(hx + 1, hy - 1, bodyPalette.light);
    body.recolor(hx - 1, hy + 1, bodyPalette.light);
  }
  if (inner !== null) recolorWhereFilled(body, inner, basePalette.earInner);
  body.outline(basePalette.ink);
  if (overlay !== null) {
    shadeEdges(overlay);
    overlay.outline(basePalette.ink);
    body.draw(overlay);
  }
  drawFace(body, pose, tr);
  return body;
}

/** The row of the head's top: the first row with a nearly opaque pixel in columns 14 to 33, else 19. */
export function headTopRow(grid: PixelGrid): number {
  for (let y = 0; y < grid.height; y++) {
    for (let x = 14; x <= 33; x++) if (grid.alpha(x, y) > 200) return y;
  }
  return 19;
}

/** A small cropped silhouette of the shape, its eyes punched out, at most 15 rows high where possible. */
export function renderShapeIcon(shape: ShapeKey): PixelGrid {
  for (let s = 12; ; s--) {
    const pose = makePose({ w: s, h: s, paws: 'none', shape });
    const grid = renderBody(pose, false);
    const eyes = eyeAnchors(pose);
    for (const x of [eyes.left, eyes.right]) {
      grid.clear(x, eyes.y + 1);
      grid.clear(x + 1, eyes.y + 1);
      grid.clear(x, eyes.y + 2);
      grid.clear(x + 1, eyes.y + 2);
    }
    const b = grid.bounds();
    if (b === null) return grid;
    if (b.h <= 15 || s <= 8) return grid.crop(b.x, b.y, b.w, b.h);
  }
}
