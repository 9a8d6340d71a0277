import { afterEach, describe, expect, it } from 'vitest';
import { FrameCache } from './frame_cache';
import { headTopRow } from './figure';
import { renderFrame } from './frame';
import { applyBodyColor } from './palette';
import { makePose, type PetPose } from './pet_pose';

const keyed = (pose: PetPose) => [JSON.stringify(pose), pose] as const;

describe('FrameCache', () => {
  afterEach(() => applyBodyColor('mint'));

  it('hands out the same pixels renderFrame draws, with the head top, each pose drawn once', () => {
    let renders = 0;
    const cache = new FrameCache(8, (pose) => {
      renders++;
      return renderFrame(pose);
    });
    const poses = [makePose(), makePose({ h: 17, dy: 1 }), makePose({ eyes: 'closed' })];
    for (let round = 0; round < 3; round++) {
      for (const pose of poses) {
        const got = cache.frame(...keyed(pose));
        const fresh = renderFrame(pose);
        expect(got.grid.data).toEqual(fresh.data);
        expect(got.headTop).toBe(headTopRow(fresh));
      }
    }
    expect(renders).toBe(poses.length);
    expect(cache.frame(...keyed(poses[0]!))).toBe(cache.frame(...keyed(poses[0]!)));
  });

  it('draws again after the body colour changes', () => {
    const cache = new FrameCache();
    const pose = makePose();
    const mint = cache.frame(...keyed(pose)).grid.data.slice();
    applyBodyColor('pink');
    const pink = cache.frame(...keyed(pose)).grid;
    expect(pink.data).toEqual(renderFrame(pose).data);
    expect(pink.data).not.toEqual(mint);
    applyBodyColor('mint');
    expect(cache.frame(...keyed(pose)).grid.data).toEqual(mint);
  });

  it('keeps at most its limit, dropping the least recently used', () => {
    const cache = new FrameCache(2);
    const [a, b, c] = [0, 1, 2].map((dx) => keyed(makePose({ dx })));
    const first = cache.frame(...a!);
    cache.frame(...b!);
    expect(cache.frame(...a!)).toBe(first); // a is now the most recent
    cache.frame(...c!); // drops b
    expect(cache.size).toBe(2);
    expect(cache.frame(...a!)).toBe(first);
  });
});
