// The seven figures: body outlines, ears and eye placement, in shape units (1 unit = 10 figure pixels
// at scale 1, origin at the body centre, y downward, angles like screen angles).

export const shapeKeys = ['mochi', 'dog', 'cat', 'hamster', 'rabbit', 'bear', 'chick'] as const;
export type ShapeKey = (typeof shapeKeys)[number];

export function isShapeKey(value: unknown): value is ShapeKey {
  return typeof value === 'string' && (shapeKeys as readonly string[]).includes(value);
}

const TAU = Math.PI * 2;

/** Superellipse radius with horizontal half-axis a, vertical half-axis b and exponent n. */
function superellipse(theta: number, a: number, b: number, n: number): number {
  return (Math.abs(Math.cos(theta) / a) ** n + Math.abs(Math.sin(theta) / b) ** n) ** (-1 / n);
}

/** θ − φ brought into [−π, π]. */
function angleDiff(theta: number, phi: number): number {
  let d = theta - phi;
  while (d > Math.PI) d -= TAU;
  while (d < -Math.PI) d += TAU;
  return d;
}

function gauss(x: number, s: number): number {
  return Math.exp((-x * x) / (2 * s * s));
}

const outlineRadius: Record<ShapeKey, (theta: number) => number> = {
  mochi: (t) => superellipse(t, 1.06, 0.94, 2.5) + 0.17 * Math.max(0, Math.cos(t + Math.PI / 2 - 0.14)) ** 16,
  dog: (t) => superellipse(t, 1.04, 0.95, 2.4),
  cat: (t) => superellipse(t, 1.1, 0.9, 2.7),
  hamster: (t) =>
    superellipse(t, 1.12, 0.92, 2.3) +
    0.12 * gauss(angleDiff(t, 0.5), 0.35) +
    0.12 * gauss(angleDiff(t, Math.PI - 0.5), 0.35),
  rabbit: (t) => superellipse(t, 1, 0.96, 2.3),
  bear: (t) => superellipse(t, 1.08, 0.94, 2.6),
  chick: (t) => superellipse(t, 1.04, 0.96, 2.4) + 0.12 * Math.max(0, Math.cos(t + Math.PI / 2 + 0.16)) ** 40,
};

export const OUTLINE_SAMPLES = 200;
const outlineTables = new Map<ShapeKey, Float64Array>();

/** 200 radii of the shape's outline; entry 0 points straight up, entry 100 straight down. */
export function outlineTable(shape: ShapeKey): Float64Array {
  let table = outlineTables.get(shape);
  if (table === undefined) {
    table = new Float64Array(OUTLINE_SAMPLES);
    const radius = outlineRadius[shape];
    for (let k = 0; k < OUTLINE_SAMPLES; k++) table[k] = radius(-Math.PI / 2 + (k * TAU) / OUTLINE_SAMPLES);
    outlineTables.set(shape, table);
  }
  return table;
}

export interface EllipseFeature {
  kind: 'ellipse';
  cx: number;
  cy: number;
  rx: number;
  ry: number;
  rot: number;
  ax: number;
  ay: number;
  inner: { rx: number; ry: number; dy: number } | null;
  overlay: boolean;
}

export interface TriangleFeature {
  kind: 'triangle';
  pts: readonly (readonly [number, number])[];
  ax: number;
  ay: number;
  inner: boolean;
}

/** An ear as drawn: which side it is on, and for ellipses its rotation's cosine and sine. */
export type ShapeFeature =
  (EllipseFeature & { left: boolean; cos: number; sin: number }) | (TriangleFeature & { left: boolean });

function ellipse(
  cx: number,
  cy: number,
  rx: number,
  ry: number,
  rot: number,
  ax: number,
  ay: number,
  inner: EllipseFeature['inner'] = null,
  overlay = false,
): EllipseFeature {
  return { kind: 'ellipse', cx, cy, rx, ry, rot, ax, ay, inner, overlay };
}

/** The left ears of each shape; each is followed by its mirror image on the right. */
const leftEars: Record<ShapeKey, (EllipseFeature | TriangleFeature)[]> = {
  mochi: [],
  dog: [ellipse(-0.9, -0.52, 0.26, 0.38, 0.62, -0.64, -0.86, null, true)],
  cat: [
    {
      kind: 'triangle',
      pts: [
        [-1, -0.3],
        [-0.82, -1.3],
        [-0.26, -0.82],
      ],
      ax: -0.64,
      ay: -0.56,
      inner: true,
    },
  ],
  hamster: [ellipse(-0.68, -0.8, 0.27, 0.27, 0, -0.6, -0.6, { rx: 0.13, ry: 0.13, dy: 0.02 })],
  rabbit: [ellipse(-0.38, -1.36, 0.22, 0.62, 0.16, -0.34, -0.8, { rx: 0.09, ry: 0.42, dy: 0.06 })],
  bear: [ellipse(-0.68, -0.9, 0.33, 0.33, 0, -0.56, -0.66)],
  chick: [],
};

function mirror(f: EllipseFeature | TriangleFeature): EllipseFeature | TriangleFeature {
  if (f.kind === 'ellipse') return { ...f, cx: -f.cx, ax: -f.ax, rot: -f.rot };
  return { ...f, pts: f.pts.map(([x, y]) => [-x, y] as const), ax: -f.ax };
}

function prepared(f: EllipseFeature | TriangleFeature, left: boolean): ShapeFeature {
  return f.kind === 'ellipse' ? { ...f, left, cos: Math.cos(f.rot), sin: Math.sin(f.rot) } : { ...f, left };
}

const earTable = new Map<ShapeKey, readonly ShapeFeature[]>();

/** The shape's ears, each left ear followed by its right mirror. */
export function shapeEars(shape: ShapeKey): readonly ShapeFeature[] {
  let ears = earTable.get(shape);
  if (ears === undefined) {
    ears = leftEars[shape].flatMap((f) => [prepared(f, true), prepared(mirror(f), false)]);
    earTable.set(shape, ears);
  }
  return ears;
}

/** Eye placement per shape: half spacing and vertical offset, in 1/44 of a shape unit. */
export const eyeOffsets: Record<ShapeKey, readonly [number, number]> = {
  mochi: [15, 0],
  dog: [15, -1],
  cat: [15, 2],
  hamster: [17, -2],
  rabbit: [14, 2],
  bear: [15, 0],
  chick: [14, -1],
};

/** Whether (x, y) lies inside or on the edge of the triangle. */
function inTriangle(x: number, y: number, p: readonly (readonly [number, number])[]): boolean {
  const c0 = (p[1][0] - p[0][0]) * (y - p[0][1]) - (p[1][1] - p[0][1]) * (x - p[0][0]);
  const c1 = (p[2][0] - p[1][0]) * (y - p[1][1]) - (p[2][1] - p[1][1]) * (x - p[1][0]);
  const c2 = (p[0][0] - p[2][0]) * (y - p[2][1]) - (p[0][1] - p[2][1]) * (x - p[2][0]);
  const negative = c0 < 0 || c1 < 0 || c2 < 0;
  const positive = c0 > 0 || c1 > 0 || c2 > 0;
  return !(negative && positive);
}

const innerTriangles = new WeakMap<TriangleFeature, readonly (readonly [number, number])[]>();

/** The triangle shrunk by 0.45 toward a point just below its centroid. */
function innerTriangle(f: TriangleFeature): readonly (readonly [number, number])[] {
  let pts = innerTriangles.get(f);
  if (pts === undefined) {
    const px = (f.pts[0][0] + f.pts[1][0] + f.pts[2][0]) / 3;
    const py = (f.pts[0][1] + f.pts[1][1] + f.pts[2][1]) / 3 + 0.08;
    pts = f.pts.map(([x, y]) => [px + (x - px) * 0.45, py + (y - py) * 0.45] as const);
    innerTriangles.set(f, pts);
  }
  return pts;
}

/** Result of a feature hit test: nothing, the outer part only, or the outer and the inner part. */
export const Hit = { None: 0, Outer: 1, Inner: 2 } as const;
export type Hit = (typeof Hit)[keyof typeof Hit];

/**
 * Tests a point in shape units against a feature grown by g from its anchor (g = 1 full size).
 * Gives Inner when both the outer and the inner part are hit.
 */
export function hitFeature(f: ShapeFeature, g: number, x: number, y: number): Hit {
  if (g <= 0.02) return Hit.None;
  const fx = f.ax + (x - f.ax) / g;
  const fy = f.ay + (y - f.ay) / g;
  if (f.kind === 'ellipse') {
    const c = f.cos;
    const s = f.sin;
    let px = fx - f.cx;
    let py = fy - f.cy;
    let u = px * c + py * s;
    let v = -px * s + py * c;
    if ((u * u) / (f.rx * f.rx) + (v * v) / (f.ry * f.ry) > 1) return Hit.None;
    if (f.inner === null) return Hit.Outer;
    py = fy - (f.cy + f.inner.dy);
    px = fx - f.cx;
    u = px * c + py * s;
    v = -px * s + py * c;
    const inner = (u * u) / (f.inner.rx * f.inner.rx) + (v * v) / (f.inner.ry * f.inner.ry) <= 1;
    return inner ? Hit.Inner : Hit.Outer;
  }
  if (!inTriangle(fx, fy, f.pts)) return Hit.None;
  return f.inner && inTriangle(fx, fy, innerTriangle(f)) ? Hit.Inner : Hit.Outer;
}
