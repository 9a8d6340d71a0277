// Rendered frames by pose: a quiet pet moves between a few poses (breathing, blinking), so each
// of them is drawn once and handed out again while the body colour stays the same.
import { headTopRow } from './figure';
import { renderFrame } from './frame';
import { bodyPalette } from './palette';
import type { Particle, PetPose } from './pet_pose';
import type { PixelGrid } from './pixel_grid';

/** A rendered frame and the row of its head's top; both are shared, never to be changed. */
export interface CachedFrame {
  readonly grid: PixelGrid;
  readonly headTop: number;
}

export class FrameCache {
  private readonly frames = new Map<string, CachedFrame>();
  private colours = { ...bodyPalette };

  constructor(
    // A sleeping pet's plan cycles through some thirty frames of drifting Z's.
    private readonly limit = 64,
    private readonly render: (pose: PetPose, particles: readonly Particle[]) => PixelGrid = renderFrame,
  ) {}

  /** The frame of `pose` with `particles`, whose text is `key` (equal keys, equal pixels). */
  frame(key: string, pose: PetPose, particles: readonly Particle[] = []): CachedFrame {
    // A new body colour makes every stored frame stale.
    const seen = this.colours;
    const p = bodyPalette;
    if (p.body !== seen.body || p.light !== seen.light || p.shade !== seen.shade || p.ear !== seen.ear) {
      this.frames.clear();
      this.colours = { ...p };
    }
    const hit = this.frames.get(key);
    if (hit !== undefined) {
      // The most recently used stays longest.
      this.frames.delete(key);
      this.frames.set(key, hit);
      return hit;
    }
    const grid = this.render(pose, particles);
    const made = { grid, headTop: headTopRow(grid) };
    this.frames.set(key, made);
    if (this.frames.size > this.limit) this.frames.delete(this.frames.keys().next().value!);
    return made;
  }

  get size(): number {
    return this.frames.size;
  }
}
