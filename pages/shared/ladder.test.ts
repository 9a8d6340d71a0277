import { describe, expect, it } from 'vitest';
import {
  advanceWalk,
  LADDER_BOTTOM,
  LADDER_ROWS,
  LADDER_TOP,
  makeLadder,
  pathLength,
  railX,
  rowY,
  startWalk,
  traceLadder,
  walkFrame,
  type Ladder,
} from './ladder';
import { seededRandom, shuffled, type Random } from './random';

const SEEDS = 3000;

/** A source that answers the given numbers in turn, then fails the test if asked for more. */
function scripted(values: number[]): Random {
  let i = 0;
  return () => {
    if (i >= values.length) throw new Error('asked for more random numbers than scripted');
    return values[i++];
  };
}

const ladderOf = (rows: string[]): Ladder => ({
  cols: rows[0].length + 1,
  rungs: rows.map((row) => [...row].map((c) => c === '#')),
});

describe('makeLadder over many seeds', () => {
  /** The first broken rule of a ladder, or null. */
  function brokenRule(ladder: Ladder): string | null {
    const { cols, rungs } = ladder;
    if (rungs.length !== LADDER_ROWS || rungs.some((row) => row.length !== cols - 1)) return 'shape';
    for (let r = 0; r < rungs.length; r++) {
      for (let i = 0; i < cols - 1; i++) {
        if (!rungs[r][i]) continue;
        if (rungs[r][i + 1]) return `rungs side by side in row ${r} at gap ${i}`;
        if (r > 0 && rungs[r - 1][i]) return `rung under a rung in row ${r} at gap ${i}`;
      }
    }
    for (let c = 0; c < cols; c++) {
      if (!rungs.some((row) => row[c] || row[c - 1])) return `rail ${c} untouched`;
    }
    const ends = new Set<number>();
    for (let s = 0; s < cols; s++) {
      const { path, end } = traceLadder(ladder, s);
      ends.add(end);
      const first = path[0];
      const last = path[path.length - 1];
      if (first.x !== railX(s) || first.y !== LADDER_TOP || !first.climb) return `start of rail ${s}`;
      if (last.x !== railX(end) || last.y !== LADDER_BOTTOM || !last.climb) return `end of rail ${s}`;
      let moves = 0;
      for (let i = 1; i < path.length; i++) {
        const dx = path[i].x - path[i - 1].x;
        const dy = path[i].y - path[i - 1].y;
        // Climbs go straight down; rung moves go exactly one rail sideways.
        const ok = path[i].climb ? dx === 0 && dy > 0 : dy === 0 && Math.abs(dx) === 40;
        if (!ok) return `segment ${i} from rail ${s}`;
        if (!path[i].climb) moves++;
      }
      const walk = startWalk(ladder, s);
      if (walk.total !== pathLength(path) || walk.total !== LADDER_BOTTOM - LADDER_TOP + 40 * moves) {
        return `length of the walk from rail ${s}`;
      }
      if (walk.to !== end) return `end rail of the walk from rail ${s}`;
    }
    return ends.size === cols ? null : 'not a permutation';
  }

  it.each([2, 3, 4, 5, 6])('keeps every rule with %i rails', (cols) => {
    const rungSeen = new Set<string>();
    const gapSeen = new Set<string>();
    for (let seed = 1; seed <= SEEDS; seed++) {
      const ladder = makeLadder(cols, seededRandom(seed * 7919 + cols));
      const broken = brokenRule(ladder);
      if (broken !== null) expect.fail(`seed ${seed}: ${broken}\n${JSON.stringify(ladder.rungs)}`);
      ladder.rungs.forEach((row, r) =>
        row.forEach((rung, i) => (rung ? rungSeen : gapSeen).add(`${r},${i}`)),
      );
    }
    // Chance really decides: every place holds a rung on some ladders and none on others.
    expect(rungSeen.size).toBe(LADDER_ROWS * (cols - 1));
    expect(gapSeen.size).toBe(LADDER_ROWS * (cols - 1));
  });
});

describe('makeLadder with scripted chance', () => {
  it.each([
    // Every draw below one half: rungs as dense as the rules allow, a checkerboard.
    [3, 0, ['#.', '.#', '#.', '.#', '#.', '.#', '#.', '.#']],
    // No draw below one half: only the touch-up rungs, each in the last free row the draw picks.
    [2, 0.99, ['.', '.', '.', '.', '.', '.', '.', '#']],
    [4, 0.99, ['...', '...', '...', '...', '...', '...', '...', '#.#']],
    // The last rail takes the gap to its left, in the last row free of rungs beside that gap.
    [5, 0.99, ['....', '....', '....', '....', '....', '....', '...#', '#.#.']],
  ])('with %i rails and every draw %f', (cols, value, rows) => {
    expect(makeLadder(cols, () => value).rungs).toEqual(ladderOf(rows).rungs);
  });

  it('touches up the last rail at the gap to its left, in a row free of neighbours', () => {
    // Step 1 draws once a row: gap 0 succeeds in even rows (gap 1 beside it draws nothing), gap 1
    // fails in odd rows (gap 0 under a rung draws nothing). Rail 2 is untouched: gap 1 may go in
    // rows 1, 3, 5, 7, and the draw 0.6 picks row 5.
    const draws = Array.from({ length: LADDER_ROWS }, (_, r) => (r % 2 === 0 ? 0.1 : 0.9));
    const random = scripted([...draws, 0.6]);
    expect(makeLadder(3, random).rungs).toEqual(
      ladderOf(['#.', '..', '#.', '..', '#.', '.#', '#.', '..']).rungs,
    );
  });
});

describe('traceLadder', () => {
  const ladder = ladderOf(['#.', '.#', '..', '..', '..', '..', '..', '#.']);

  it.each([
    [
      0,
      2,
      [
        20, 20, 20, 32, 60, 32, 60, 45, 100, 45, 100, 57, 100, 70, 100, 82, 100, 95, 100, 107, 100, 120, 100,
        132,
      ],
    ],
    [
      1,
      1,
      [60, 20, 60, 32, 20, 32, 20, 45, 20, 57, 20, 70, 20, 82, 20, 95, 20, 107, 20, 120, 60, 120, 60, 132],
    ],
    [
      2,
      0,
      [100, 20, 100, 32, 100, 45, 60, 45, 60, 57, 60, 70, 60, 82, 60, 95, 60, 107, 60, 120, 20, 120, 20, 132],
    ],
  ])('from rail %i ends on rail %i along the rungs', (start, end, coords) => {
    const { path, end: got } = traceLadder(ladder, start);
    expect(got).toBe(end);
    expect(path.flatMap((p) => [p.x, p.y])).toEqual(coords);
  });

  it('places the rows where the ladder is drawn', () => {
    expect(Array.from({ length: LADDER_ROWS }, (_, r) => rowY(r))).toEqual([
      32, 45, 57, 70, 82, 95, 107, 120,
    ]);
  });
});

describe('a walk down the ladder', () => {
  const ladder = ladderOf(['#', '.', '.', '.', '.', '.', '.', '.']);

  it.each([
    // rail, distance, position, climbing, phase, facing, trail length
    [0, 0, [20, 20], true, 0, 1, 2],
    [0, 6, [20, 26], true, 1, 1, 2],
    [0, 13, [21, 32], false, 3, 1, 3],
    [0, 30.6, [38.6, 32], false, 3, 1, 3],
    [1, 20, [52, 32], false, 1, -1, 3],
    [0, 53, [60, 33], true, 1, 1, 4],
  ])('from rail %i after %f pixels', (rail, dist, [x, y], climbing, phase, face, trailLength) => {
    const frame = walkFrame({ ...startWalk(ladder, rail), dist });
    expect([frame.x, frame.y]).toEqual([expect.closeTo(x, 9), expect.closeTo(y, 9)]);
    expect({ climbing: frame.climbing, phase: frame.phase, face: frame.face, done: frame.done }).toEqual({
      climbing,
      phase,
      face,
      done: false,
    });
    expect(frame.trail).toHaveLength(trailLength);
    expect(frame.trail.at(-1)).toEqual({ x: Math.round(x), y: Math.round(y), climb: climbing });
  });

  it('moves 150 pixels a second, stops at the end and keeps the whole path as its trail', () => {
    let walk = startWalk(ladder, 0);
    expect(walk.total).toBe(152);
    walk = advanceWalk(walk, 0.5);
    expect(walk.dist).toBe(75);
    walk = advanceWalk(walk, 1);
    expect(walk.dist).toBe(152);
    const frame = walkFrame(walk);
    expect(frame.done).toBe(true);
    expect(frame.trail).toEqual(walk.path);
    expect([frame.x, frame.y]).toEqual([60, LADDER_BOTTOM]);
  });
});

describe('shuffled', () => {
  it('swaps from the last element down', () => {
    // i = 3 picks j = 0, i = 2 picks j = 2, i = 1 picks j = 0.
    expect(shuffled(['a', 'b', 'c', 'd'], scripted([0.1, 0.9, 0.4]))).toEqual(['b', 'd', 'c', 'a']);
  });

  it('reaches every order exactly once over all draw combinations', () => {
    const orders = new Set<string>();
    for (let a = 0; a < 4; a++) {
      for (let b = 0; b < 3; b++) {
        for (let c = 0; c < 2; c++) {
          const draws = [(a + 0.5) / 4, (b + 0.5) / 3, (c + 0.5) / 2];
          orders.add(shuffled([1, 2, 3, 4], scripted(draws)).join(''));
        }
      }
    }
    expect(orders.size).toBe(24);
  });
});
