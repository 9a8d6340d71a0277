import type { ShapeKey } from './shapes';

export type EyeStyle = 'open' | 'sparkle' | 'half' | 'blink' | 'closed' | 'happy' | 'focus';
export type PawStyle = 'feet' | 'dangle' | 'keyboard' | 'none';

/** One frame's parameters; sizes are figure pixels, 18 being the normal width and height. */
export interface PetPose {
  w: number;
  h: number;
  dx: number;
  dy: number;
  earDrop: number;
  earTilt: number;
  eyes: EyeStyle;
  lookX: number;
  lookY: number;
  blush: boolean;
  mouth: boolean;
  paws: PawStyle;
  pawDown: number;
  litKey: number;
  shadow: boolean;
  shape: ShapeKey;
  morphFrom: ShapeKey | null;
  morph: number;
  step: number;
  face: number;
  climb: number;
}

export function makePose(overrides: Partial<PetPose> = {}): PetPose {
  return {
    w: 18,
    h: 18,
    dx: 0,
    dy: 0,
    earDrop: 0,
    earTilt: 0,
    eyes: 'open',
    lookX: 0,
    lookY: 0,
    blush: false,
    mouth: false,
    paws: 'feet',
    pawDown: -1,
    litKey: -1,
    shadow: true,
    shape: 'mochi',
    morphFrom: null,
    morph: 100,
    step: -1,
    face: 1,
    climb: -1,
    ...overrides,
  };
}

export type ParticleKind = 'heart' | 'zBig' | 'zSmall' | 'sweat' | 'steam' | 'star' | 'rain' | 'snow';

/** A small flying sprite; position in figure pixels, velocity per second, times in seconds. */
export interface Particle {
  kind: ParticleKind;
  x: number;
  y: number;
  vx: number;
  vy: number;
  ay: number;
  age: number;
  life: number;
}

/**
 * The pixel a particle coordinate is drawn at. Float dust is shed first, so a position worked out
 * ahead and one reached tick by tick land on the same pixel even on a half.
 */
export function particlePixel(v: number): number {
  return Math.round(Math.round(v * 1e6) / 1e6);
}

export function makeParticle(
  kind: ParticleKind,
  x: number,
  y: number,
  more: Partial<Omit<Particle, 'kind' | 'x' | 'y'>> = {},
): Particle {
  return { kind, x, y, vx: 0, vy: 0, ay: 0, age: 0, life: 1, ...more };
}
