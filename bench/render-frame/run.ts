// Cost of rendering one pet frame in Node, against the 83 ms a frame may take at 12 frames a second.
// The busy frame morphs between two eared shapes, types on the keyboard and carries particles. The
// floor is the least any frame costs: a fresh 48 × 44 grid with one opaque 48 × 44 grid drawn on it.
// Run: cd pages && npm run bench

import { renderFrame } from '../../pages/shared/frame';
import { makeParticle, makePose, type Particle } from '../../pages/shared/pet_pose';
import { PixelGrid } from '../../pages/shared/pixel_grid';

const BUDGET_MS = 1000 / 12;
const GOAL_SHARE = 0.5; // per cent of the budget
const SAMPLES = 3000;
const WARM_UP = 300;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/** Median milliseconds of one call, timed call by call after a warm-up. */
function measure(work: (i: number) => unknown): number {
  let sink = 0;
  for (let i = 0; i < WARM_UP; i++) sink += work(i) === null ? 1 : 0;
  const times: number[] = [];
  for (let i = 0; i < SAMPLES; i++) {
    const start = performance.now();
    sink += work(i) === null ? 1 : 0;
    times.push(performance.now() - start);
  }
  if (sink < 0) console.log(sink);
  return median(times);
}

const particles: Particle[] = [
  makeParticle('sweat', 9, 18),
  makeParticle('sweat', 35, 17),
  makeParticle('steam', 18, 12),
  makeParticle('steam', 24, 8),
  makeParticle('heart', 12, 11),
  makeParticle('star', 30, 6),
  makeParticle('zSmall', 31, 13),
  makeParticle('rain', 5, 3),
  makeParticle('rain', 41, 20),
  makeParticle('snow', 20, -2),
];

// The morph progress changes every frame so that nothing can be served from a cache.
const busy = (i: number) =>
  renderFrame(
    makePose({
      shape: 'cat',
      morphFrom: 'rabbit',
      morph: 10 + (i % 80),
      paws: 'keyboard',
      pawDown: i % 2,
      litKey: i % 22,
      eyes: 'focus',
      blush: true,
    }),
    particles,
  );
const plain = () => renderFrame(makePose());
const opaque = new PixelGrid(48, 44);
opaque.fill(0, 0, 48, 44, [32, 191, 169, 255]);
const floor = () => {
  const grid = new PixelGrid(48, 44);
  grid.draw(opaque);
  return grid;
};

const floorMs = measure(floor);
const plainMs = measure(plain);
const busyMs = measure(busy);
const share = (ms: number) => (ms / BUDGET_MS) * 100;
const us = (ms: number) => `${(ms * 1000).toFixed(1)} µs`;

console.log(`render-frame: median per frame over ${SAMPLES} frames (budget ${BUDGET_MS.toFixed(1)} ms)`);
console.log(`  floor (fresh grid + one opaque draw): ${us(floorMs)}`);
console.log(
  `  plain pose:  ${us(plainMs)}  ${share(plainMs).toFixed(3)} % of budget  ${(plainMs / floorMs).toFixed(1)} × floor`,
);
console.log(
  `  busy pose:   ${us(busyMs)}  ${share(busyMs).toFixed(3)} % of budget  ${(busyMs / floorMs).toFixed(1)} × floor`,
);
console.log(`  goal ≤ ${GOAL_SHARE} % of budget: ${share(busyMs) <= GOAL_SHARE ? 'met' : 'NOT met'}`);
