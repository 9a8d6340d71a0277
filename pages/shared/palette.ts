import type { Rgba } from './pixel_grid';

/** The fixed colours of the pet's art. */
export const basePalette = {
  body: [32, 191, 169, 255],
  bodyLight: [143, 232, 218, 255],
  bodyShade: [23, 154, 137, 255],
  ink: [19, 33, 44, 255],
  paper: [245, 242, 234, 255],
  white: [255, 255, 255, 255],
  blush: [255, 155, 170, 255],
  heart: [255, 92, 122, 255],
  sweat: [142, 209, 255, 255],
  spark: [255, 207, 92, 255],
  sleep: [159, 216, 255, 255],
  keyboard: [230, 224, 212, 255],
  keyboardTop: [245, 242, 234, 255],
  keyboardKey: [181, 171, 153, 255],
  keyboardShade: [201, 193, 178, 255],
  shadow: [19, 33, 44, 46],
  ear: [19, 143, 129, 255],
  earInner: [255, 179, 190, 255],
  rain: [127, 196, 245, 255],
} as const satisfies Record<string, Rgba>;

export const colorKeys = ['mint', 'pink', 'yellow', 'blue', 'purple'] as const;
export type ColorKey = (typeof colorKeys)[number];

/** Base colour of each body colour but mint, whose four colours are fixed in `basePalette`. */
const colorBases: Record<Exclude<ColorKey, 'mint'>, Rgba> = {
  pink: [242, 129, 152, 255],
  yellow: [240, 186, 68, 255],
  blue: [93, 160, 235, 255],
  purple: [163, 133, 226, 255],
};

export interface BodyPalette {
  body: Rgba;
  light: Rgba;
  shade: Rgba;
  ear: Rgba;
}

/** The page's current body colours, read by all drawing; changed only by `applyBodyColor`. */
export const bodyPalette: BodyPalette = {
  body: basePalette.body,
  light: basePalette.bodyLight,
  shade: basePalette.bodyShade,
  ear: basePalette.ear,
};

/** Per channel a + (b − a) × t, rounded, fully opaque. */
export function mix(a: Rgba, b: Rgba, t: number): Rgba {
  return [
    Math.round(a[0] + (b[0] - a[0]) * t),
    Math.round(a[1] + (b[1] - a[1]) * t),
    Math.round(a[2] + (b[2] - a[2]) * t),
    255,
  ];
}

/** Sets `bodyPalette` for a colour key; any key that is not a known colour gives mint. */
export function applyBodyColor(key: string): void {
  const base = Object.hasOwn(colorBases, key) ? colorBases[key as keyof typeof colorBases] : null;
  if (base === null) {
    bodyPalette.body = basePalette.body;
    bodyPalette.light = basePalette.bodyLight;
    bodyPalette.shade = basePalette.bodyShade;
    bodyPalette.ear = basePalette.ear;
    return;
  }
  bodyPalette.body = base;
  bodyPalette.light = mix(base, basePalette.white, 0.55);
  bodyPalette.shade = mix(base, basePalette.ink, 0.22);
  bodyPalette.ear = mix(base, basePalette.ink, 0.3);
}
