import { afterEach, describe, expect, it } from 'vitest';
import { eyeAnchors, headTopRow, renderBody, renderShapeIcon } from './figure';
import { renderFrame } from './frame';
import { applyBodyColor, basePalette, bodyPalette, colorKeys, mix } from './palette';
import { makeParticle, makePose, type EyeStyle, type PetPose } from './pet_pose';
import { PixelGrid, type Rgba } from './pixel_grid';
import { shapeKeys, type ShapeKey } from './shapes';
import { particleKinds, particleSprite, renderPawCursor } from './sprites';

afterEach(() => applyBodyColor('mint'));

/** Every pixel of a grid as "x,y:r,g,b,a", for comparing two renders. */
function pixels(grid: PixelGrid): string[] {
  const out: string[] = [];
  for (let y = 0; y < grid.height; y++) {
    for (let x = 0; x < grid.width; x++)
      if (grid.filled(x, y)) out.push(`${x},${y}:${grid.pixel(x, y).join()}`);
  }
  return out;
}

function same(a: Rgba, b: Rgba): boolean {
  return a.every((v, i) => v === b[i]);
}

describe('PixelGrid', () => {
  it('outlines every shape with a four-connected ring that does not feed itself', () => {
    const grid = new PixelGrid(5, 5);
    grid.set(2, 2, basePalette.white);
    grid.outline(basePalette.ink);
    expect(grid.bounds()).toEqual({ x: 1, y: 1, w: 3, h: 3 });
    expect([grid.filled(1, 1), grid.filled(2, 1), grid.filled(1, 2)]).toEqual([false, true, true]);
  });

  it('outlines up to the edge and drops the part of the ring outside', () => {
    const grid = new PixelGrid(3, 1);
    grid.set(0, 0, basePalette.white);
    grid.outline(basePalette.ink);
    expect(pixels(grid)).toEqual(['0,0:255,255,255,255', '1,0:19,33,44,255']);
  });

  it('composites translucent pixels over what lies below and copies opaque ones', () => {
    const target = new PixelGrid(3, 1);
    target.set(0, 0, [0, 0, 255, 255]);
    target.set(1, 0, [0, 0, 255, 255]);
    const source = new PixelGrid(3, 1);
    source.set(0, 0, [255, 0, 0, 51]);
    source.set(1, 0, [255, 0, 0, 255]);
    source.set(2, 0, [255, 0, 0, 51]);
    target.draw(source);
    expect(target.pixel(0, 0)).toEqual([51, 0, 204, 255]);
    expect(target.pixel(1, 0)).toEqual([255, 0, 0, 255]);
    expect(target.pixel(2, 0)).toEqual([255, 0, 0, 51]);
  });

  it('clips drawing at every edge instead of wrapping', () => {
    const target = new PixelGrid(4, 4);
    const source = new PixelGrid(3, 3);
    source.fill(0, 0, 3, 3, basePalette.ink);
    target.draw(source, 2, -1);
    expect(target.bounds()).toEqual({ x: 2, y: 0, w: 2, h: 2 });
  });

  it('finds no bounds on an empty grid and crops a copy', () => {
    const grid = new PixelGrid(6, 4);
    expect(grid.bounds()).toBeNull();
    grid.fill(2, 1, 3, 2, basePalette.heart);
    const b = grid.bounds()!;
    const cropped = grid.crop(b.x, b.y, b.w, b.h);
    expect([cropped.width, cropped.height, pixels(cropped).length]).toEqual([3, 2, 6]);
    expect(cropped.pixel(0, 0)).toEqual([...basePalette.heart]);
  });
});

describe('body colours', () => {
  it.each([
    ['mint', [32, 191, 169], [143, 232, 218], [23, 154, 137], [19, 143, 129]],
    ['pink', [242, 129, 152], [249, 198, 209], [193, 108, 128], [175, 100, 120]],
    ['yellow', [240, 186, 68], [248, 224, 171], [191, 152, 63], [174, 140, 61]],
    ['blue', [93, 160, 235], [182, 212, 246], [77, 132, 193], [71, 122, 178]],
    ['purple', [163, 133, 226], [214, 200, 242], [131, 111, 186], [120, 103, 171]],
    ['no-such-colour', [32, 191, 169], [143, 232, 218], [23, 154, 137], [19, 143, 129]],
  ])('%s', (key, body, light, shade, ear) => {
    applyBodyColor(key);
    expect(bodyPalette).toEqual({
      body: [...body, 255],
      light: [...light, 255],
      shade: [...shade, 255],
      ear: [...ear, 255],
    });
  });

  it('mixes per channel with halves rounded up', () => {
    expect(mix([242, 129, 152, 255], basePalette.ink, 0.22)).toEqual([193, 108, 128, 255]);
  });

  it('lists the colours in menu order', () => {
    expect(colorKeys).toEqual(['mint', 'pink', 'yellow', 'blue', 'purple']);
  });
});

describe('figure placement', () => {
  it.each(shapeKeys)('%s rests its body on row 36 and its feet on rows 36 and 37', (shape) => {
    const bare = renderBody(makePose({ shape, paws: 'none' }), false).bounds()!;
    expect(bare.y + bare.h - 1).toBe(36);
    const withFeet = renderBody(makePose({ shape }), false);
    expect(withFeet.bounds()!.y + withFeet.bounds()!.h - 1).toBe(37);
    for (const x of [19, 21, 26, 28])
      expect([withFeet.filled(x, 36), withFeet.filled(x, 37)]).toEqual([true, true]);
  });

  it.each<[Partial<PetPose>, number, number[]]>([
    [{ step: 0 }, 38, [19, 20, 21, 22, 25, 26, 27, 28]],
    [{ step: 1 }, 38, [23, 24, 25, 26]],
    [{ step: 3 }, 38, [17, 18, 19, 20]],
    [{ step: 1, face: -1 }, 38, [27, 28, 29, 30]],
    [{ climb: 0 }, 37, [20, 21, 22, 25, 26, 27]],
    [{ climb: 1 }, 37, [19, 20, 21, 26, 27, 28]],
    [{ paws: 'dangle' }, 38, [19, 20, 21, 26, 27, 28]],
    [{ paws: 'feet' }, 38, []],
    [{ paws: 'keyboard' }, 37, []],
  ])('puts the feet of %o on row %i at %j', (pose, y, xs) => {
    const body = renderBody(makePose(pose), false);
    expect(Array.from({ length: 48 }, (_, x) => x).filter((x) => body.filled(x, y))).toEqual(xs);
  });

  it('keeps the lowest body pixel on row 36 + dy at any size or morph', () => {
    for (const pose of [
      makePose({ w: 30, h: 7, paws: 'none' }),
      makePose({ w: 14, h: 22, dy: -5, paws: 'none', shape: 'chick' }),
      makePose({ shape: 'rabbit', morphFrom: 'hamster', morph: 45, paws: 'none' }),
    ]) {
      const b = renderBody(pose, false).bounds()!;
      expect(b.y + b.h - 1).toBe(36 + pose.dy);
    }
  });

  it("draws the mochi's body disc over columns 13 to 34 and rows 17 to 36", () => {
    expect(renderBody(makePose({ paws: 'none' }), false).bounds()).toEqual({ x: 13, y: 17, w: 22, h: 20 });
  });

  it.each<[ShapeKey, number, number, number]>([
    ['mochi', 26, 20, 26],
    ['hamster', 26, 19, 27],
    ['cat', 27, 20, 26],
  ])('places the eyes of the %s', (shape, y, left, right) => {
    const pose = makePose({ shape });
    expect(eyeAnchors(pose)).toEqual({ y, left, right, m: 24 });
    const body = renderBody(pose);
    for (const x of [left, left + 1, right, right + 1]) {
      for (const row of [y, y + 1, y + 2]) expect(body.pixel(x, row)).toEqual([...basePalette.ink]);
    }
  });

  it('moves the eyes with the gaze', () => {
    expect(eyeAnchors(makePose({ lookX: -1, lookY: 1 }))).toEqual({ y: 27, left: 19, right: 25, m: 23 });
  });

  it.each<[ShapeKey, number]>([
    ['mochi', 17],
    ['dog', 18],
    ['cat', 16],
    ['hamster', 17],
    ['rabbit', 8],
    ['bear', 15],
    ['chick', 17],
  ])('finds the head top of the %s on row %i', (shape, row) => {
    expect(headTopRow(renderBody(makePose({ shape }), false))).toBe(row);
  });

  it('takes row 19 as the head top of an empty grid', () => {
    expect(headTopRow(new PixelGrid(48, 44))).toBe(19);
  });
});

describe('morphing', () => {
  const pairs = shapeKeys.flatMap((from) =>
    shapeKeys.filter((to) => to !== from).map((to) => [from, to] as const),
  );

  it('shows exactly the old figure at 0 % and the new one at 100 %, with no wobble', () => {
    for (const [from, to] of pairs) {
      const start = renderBody(makePose({ shape: to, morphFrom: from, morph: 0, paws: 'none' }), false);
      const end = renderBody(makePose({ shape: to, morphFrom: from, morph: 100, paws: 'none' }), false);
      expect(pixels(start), `${from} to ${to} at 0 %`).toEqual(
        pixels(renderBody(makePose({ shape: from, paws: 'none' }), false)),
      );
      expect(pixels(end), `${from} to ${to} at 100 %`).toEqual(
        pixels(renderBody(makePose({ shape: to, paws: 'none' }), false)),
      );
    }
  });

  it('keeps the old muzzle below 60 % and shows the new one from 60 %', () => {
    const muzzle = (morph: number) => {
      const pose = makePose({ shape: 'chick', morphFrom: 'cat', morph });
      const { y, m } = eyeAnchors(pose);
      const nose = renderBody(pose).pixel(m - 1, y + 3);
      return same(nose, basePalette.earInner) ? 'cat' : same(nose, basePalette.spark) ? 'chick' : 'none';
    };
    expect([muzzle(0), muzzle(59), muzzle(60), muzzle(100)]).toEqual(['cat', 'cat', 'chick', 'chick']);
  });

  it('draws the ears of a shape morphing into itself once, at the morph growth', () => {
    // Drawn twice, a second set would appear at full size beside the tiny one.
    const body = renderBody(makePose({ shape: 'cat', morphFrom: 'cat', morph: 20, paws: 'none' }), false);
    expect(body.bounds()!.y).toBeGreaterThanOrEqual(18);
  });

  it('wobbles the outline in the middle of a morph', () => {
    const halfway = renderBody(
      makePose({ shape: 'mochi', morphFrom: 'mochi', morph: 50, paws: 'none' }),
      false,
    );
    const plain = renderBody(makePose({ shape: 'mochi', paws: 'none' }), false);
    // The same earless outline at both ends, so only the wobble can make a difference.
    expect(pixels(halfway)).not.toEqual(pixels(plain));
  });
});

describe('face', () => {
  /** The pixels around an eye anchor, one column either side. */
  function eyeCell(body: PixelGrid, x: number, y: number): string {
    let out = '';
    for (let row = y; row < y + 3; row++) {
      for (let col = x - 1; col <= x + 2; col++)
        out += same(body.pixel(col, row), basePalette.ink) ? '#' : '.';
      out += '/';
    }
    return out;
  }

  it.each<[EyeStyle, string]>([
    ['open', '.##./.##./.##./'],
    ['sparkle', '.#../.##./.##./'],
    ['half', '..../.##./.##./'],
    ['blink', '..../..../.##./'],
    ['closed', '..../#..#/.##./'],
    ['happy', '..../.##./#..#/'],
  ])('draws "%s" eyes alike on both sides', (eyes, cell) => {
    const pose = makePose({ eyes });
    const body = renderBody(pose);
    const { y, left, right } = eyeAnchors(pose);
    expect(eyeCell(body, left, y)).toBe(cell);
    expect(eyeCell(body, right, y)).toBe(cell);
  });

  it('draws "focus" eyes as chevrons pointing at each other', () => {
    const pose = makePose({ eyes: 'focus' });
    const body = renderBody(pose);
    const { y, left, right } = eyeAnchors(pose);
    expect(eyeCell(body, left, y)).toBe('.#../..#./.#../');
    expect(eyeCell(body, right, y)).toBe('..#./.#../..#./');
  });

  it('blushes when asked and always on the hamster', () => {
    const blush = (pose: PetPose) => same(renderBody(pose).pixel(18, 29), basePalette.blush);
    expect([
      blush(makePose()),
      blush(makePose({ blush: true })),
      blush(makePose({ shape: 'hamster' })),
    ]).toEqual([false, true, true]);
  });

  it("shows the dog's tongue only with happy eyes or blush", () => {
    const tongue = (pose: Partial<PetPose>) =>
      same(renderBody(makePose({ shape: 'dog', ...pose })).pixel(23, 32), basePalette.heart);
    expect([tongue({}), tongue({ eyes: 'happy' }), tongue({ blush: true })]).toEqual([false, true, true]);
  });

  it('replaces the muzzle by an open mouth', () => {
    const body = renderBody(makePose({ shape: 'bear', mouth: true }));
    expect(same(body.pixel(23, 30), basePalette.ink) && same(body.pixel(24, 31), basePalette.ink)).toBe(true);
    expect(same(body.pixel(21, 30), bodyPalette.light)).toBe(false);
  });

  it.each([
    [18, 3],
    [12, 3],
    [11, 0],
  ])('highlights the body of height %i with %i pixels', (h, count) => {
    const body = renderBody(makePose({ h }));
    const light = pixels(body).filter((p) => p.endsWith(':' + bodyPalette.light.join()));
    expect(light).toHaveLength(count);
  });

  it('paints the body in the current colour', () => {
    applyBodyColor('purple');
    expect(renderBody(makePose()).pixel(24, 22)).toEqual([163, 133, 226, 255]);
  });
});

describe('frame', () => {
  function row(frame: PixelGrid, y: number, colour: Rgba): number[] {
    const xs: number[] = [];
    for (let x = 0; x < frame.width; x++) if (same(frame.pixel(x, y), colour)) xs.push(x);
    return xs;
  }
  const span = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

  // Without feet nothing covers the shadow.
  it('casts the default shadow over x 16 to 31 and x 18 to 29', () => {
    const frame = renderFrame(makePose({ paws: 'none' }));
    expect(row(frame, 38, basePalette.shadow)).toEqual(span(16, 31));
    expect(row(frame, 39, basePalette.shadow)).toEqual(span(18, 29));
  });

  it.each([
    [{ dy: -8 }, [20, 27], [22, 25]],
    [{ dy: -9 }, [20, 27], [22, 25]],
    [{ dy: -20, w: 10 }, [21, 26], [23, 24]],
    [{ dx: 3, w: 30 }, [13, 40], [15, 38]],
  ])('narrows or moves the shadow of pose %o', (pose, first, second) => {
    const frame = renderFrame(makePose({ ...pose, paws: 'none' }));
    expect(row(frame, 38, basePalette.shadow)).toEqual(span(first[0], first[1]));
    expect(row(frame, 39, basePalette.shadow)).toEqual(span(second[0], second[1]));
  });

  it.each([
    [21, [34]],
    [0, [14]],
    [-1, []],
  ])('lights key %i', (litKey, lit) => {
    const frame = renderFrame(makePose({ paws: 'keyboard', litKey }));
    const keys = [...row(frame, 35, bodyPalette.body), ...row(frame, 36, bodyPalette.body)];
    expect(keys).toEqual(lit);
  });

  it.each([
    [-1, 32, 32],
    [0, 33, 32],
    [1, 32, 33],
  ])('with pawDown %i puts the paw tops on rows %i and %i', (pawDown, left, right) => {
    const frame = renderFrame(makePose({ paws: 'keyboard', pawDown }));
    for (const [x, top] of [
      [17, left],
      [28, right],
    ]) {
      expect(same(frame.pixel(x, top - 1), basePalette.ink)).toBe(true);
      expect(same(frame.pixel(x, top), bodyPalette.body)).toBe(true);
      expect(same(frame.pixel(x, top + 1), bodyPalette.shade)).toBe(true);
    }
  });

  it('hangs a rope with moving knots above a climbing pet', () => {
    for (const climb of [0, 1, 2, 3]) {
      const pose = makePose({ climb, shadow: false });
      const top = headTopRow(renderBody(pose, false));
      const frame = renderFrame(pose);
      expect(row(frame, 0, basePalette.ink)).toEqual([24]);
      expect(same(frame.pixel(24, top - 2), basePalette.ink)).toBe(true);
      const knots = span(0, top - 3).filter((y) => same(frame.pixel(23, y), basePalette.ink));
      const first = (climb % 3) + 1;
      expect(knots).toEqual(span(0, top).filter((y) => y >= first && y < top - 2 && (y - first) % 4 === 0));
    }
  });

  it('clips particles at the edges instead of wrapping them', () => {
    const plain = renderFrame(makePose());
    const withParticles = renderFrame(makePose(), [
      makeParticle('heart', 45.6, 3),
      makeParticle('rain', -60, 10),
      makeParticle('snow', 10, 42.4),
    ]);
    const changed = pixels(withParticles).filter((p) => !pixels(plain).includes(p));
    const xs = changed.map((p) => Number(p.split(',')[0]));
    const ys = changed.map((p) => Number(p.split(',')[1].split(':')[0]));
    expect(changed.length).toBeGreaterThan(0);
    expect(xs.every((x, i) => (x >= 46 && ys[i] < 10) || (x >= 10 && x <= 14 && ys[i] >= 42))).toBe(true);
  });

  it('draws particles over the figure, in list order', () => {
    const frame = renderFrame(makePose(), [makeParticle('star', 20, 20), makeParticle('heart', 20, 20)]);
    expect(same(frame.pixel(22, 22), basePalette.heart)).toBe(true);
  });
});

describe('sprites and icons', () => {
  it('builds each particle sprite one pixel larger than its pattern on every side', () => {
    const sizes = Object.fromEntries(
      particleKinds.map((k) => [k, [particleSprite(k).width, particleSprite(k).height]]),
    );
    expect(sizes).toEqual({
      heart: [7, 6],
      zBig: [7, 7],
      zSmall: [6, 6],
      sweat: [5, 5],
      steam: [6, 5],
      star: [5, 5],
      rain: [3, 4],
      snow: [5, 5],
    });
    expect(particleSprite('rain').bounds()).toEqual({ x: 1, y: 1, w: 1, h: 2 });
    expect(particleSprite('snow').bounds()).toEqual({ x: 0, y: 0, w: 5, h: 5 });
  });

  it.each<[ShapeKey, number, number]>([
    ['mochi', 14, 14],
    ['rabbit', 10, 15],
  ])('makes the %s icon %i × %i', (shape, w, h) => {
    const icon = renderShapeIcon(shape);
    expect([icon.width, icon.height]).toEqual([w, h]);
  });

  it('keeps every icon at most 15 rows high', () => {
    for (const shape of shapeKeys) {
      const icon = renderShapeIcon(shape);
      expect(icon.height).toBeLessThanOrEqual(15);
      // The shapes but the rabbit stay at size 12, wider than the rabbit's size-9 icon.
      expect(icon.width >= 14).toBe(shape !== 'rabbit');
    }
  });

  it('punches both eyes out of the icon', () => {
    const silhouette = renderBody(makePose({ w: 12, h: 12, paws: 'none' }), false);
    expect(pixels(renderShapeIcon('mochi')).length).toBe(pixels(silhouette).length - 8);
  });

  it('draws the paw cursor in ink with a white ring', () => {
    const paw = renderPawCursor();
    expect([paw.width, paw.height]).toEqual([14, 10]);
    const colours = pixels(paw).map((p) => p.split(':')[1]);
    expect(colours.filter((c) => c === basePalette.ink.join()).length).toBe(6 * 2 + 8 + 10 + 10 + 8 + 6);
    expect(colours.every((c) => c === basePalette.ink.join() || c === basePalette.white.join())).toBe(true);
    expect(paw.bounds()).toEqual({ x: 1, y: 0, w: 12, h: 10 });
  });
});
