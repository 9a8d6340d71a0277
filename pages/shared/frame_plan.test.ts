import { describe, expect, it } from 'vitest';
import { PetBrain } from './brain';
import { frameKey, framePlan, PLAN_AHEAD, PLAN_STEPS, planHolds, type SentPlan } from './frame_plan';

const sent: SentPlan = {
  steps: [
    { at: 10, key: 'a' },
    { at: 10.6, key: 'b' },
    { at: 11.2, key: 'a' },
    { at: 11.8, key: 'b' },
    { at: 12.4, key: 'a' },
    { at: 13, key: 'b' },
    { at: 13.6, key: 'a' },
  ],
  until: 14,
};

describe('planHolds', () => {
  it.each([
    [
      'the same plan a second later',
      [
        { at: 11, key: 'b' },
        { at: 11.2, key: 'a' },
        { at: 11.8, key: 'b' },
        { at: 12.4, key: 'a' },
        { at: 13, key: 'b' },
        { at: 13.6, key: 'a' },
      ],
      14,
      true,
    ],
    [
      'a frame other than the one shown now (the eyes moved)',
      [
        { at: 11, key: 'c' },
        { at: 11.2, key: 'a' },
      ],
      14,
      false,
    ],
    [
      'a change the plan lacks (a blink ends)',
      [
        { at: 11, key: 'b' },
        { at: 11.1, key: 'x' },
        { at: 11.2, key: 'a' },
      ],
      14,
      false,
    ],
    [
      'a change at another time',
      [
        { at: 11, key: 'b' },
        { at: 11.3, key: 'a' },
      ],
      11.5,
      false,
    ],
    [
      'changes after `through` do not count',
      [
        { at: 11, key: 'b' },
        { at: 11.2, key: 'a' },
        { at: 11.9, key: 'q' },
      ],
      11.5,
      true,
    ],
    [
      'a plan that ends too soon',
      [
        { at: 13.5, key: 'b' },
        { at: 13.6, key: 'a' },
      ],
      16.5,
      false,
    ],
  ] as const)('%s: %s', (_name, wanted, through, holds) => {
    expect(planHolds(sent, wanted, through)).toBe(holds);
  });
});

describe('framePlan', () => {
  /** A repeatable random sequence: two brains built alike draw the same blinks. */
  function seeded(seed: number): () => number {
    return () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  }

  /** A long-idle pet, drowsy since `since`, ticked once `dt` after `now`: asleep from that tick on. */
  function fallenAsleep(seed: number, now: number, since: number, dt: number): PetBrain {
    const brain = new PetBrain({ random: seeded(seed) });
    brain.now = now;
    brain.idleSeconds = 900;
    brain.rest = { kind: 'drowsy', since };
    brain.tick(dt);
    return brain;
  }
  function awakeBrain(): PetBrain {
    const brain = new PetBrain({ random: seeded(7) });
    brain.now = 20.1;
    brain.blinkAt = 23;
    brain.fidgetAt = 40;
    return brain;
  }

  it('reaches PLAN_AHEAD, lists each change once, and shows what a pet ticking at 12 Hz shows', () => {
    const brain = awakeBrain();
    const { steps, until, through } = framePlan(brain);
    expect([until, through]).toEqual([20.1 + PLAN_AHEAD, 23.1]);
    expect(steps[0]).toMatchObject({ at: 20.1, key: JSON.stringify(brain.pose()) });
    expect(steps.every((s, i) => i === 0 || s.key !== steps[i - 1]!.key)).toBe(true);
    // The blinks drawn ahead are in the plan, not only the breaths.
    expect(steps.filter((s) => s.key.includes('"eyes":"blink"')).length).toBeGreaterThanOrEqual(2);

    const ticking = awakeBrain();
    let seen = 0;
    while (ticking.now + 1 / 12 < until) {
      ticking.tick(1 / 12);
      const t = ticking.now;
      const shown = steps.filter((s) => s.at <= t).at(-1)!;
      expect(shown.key, `at ${t}`).toBe(JSON.stringify(ticking.pose()));
      if (shown.key.includes('"eyes":"blink"')) seen++;
    }
    expect(seen).toBeGreaterThanOrEqual(2);
  });

  it("plans a sleeping pet plan after plan as a pet drawing its Z's every 0.6 s draws it", () => {
    const asleep = () => fallenAsleep(3, 50.0123, 45.9, 0.3877); // at 50.4: the first Z rises at once
    const planned = asleep();
    const ticking = asleep();
    expect(planned.particles.map((p) => p.kind)).toEqual(['zSmall']);
    let plans = 0;
    // Each plan runs to its end, where the page wakes, ticks once and plans again.
    while (planned.now < 100) {
      const { steps, until } = framePlan(planned);
      expect(steps.length).toBeLessThanOrEqual(PLAN_STEPS);
      expect(until).toBeGreaterThan(planned.now + 3);
      // Some three changes a second, breaths and Z's, not every pixel a Z passes; the plan covers [now, until).
      expect(steps.length / (until - planned.now)).toBeLessThan(5);
      while (ticking.now + 0.6 < until - 1e-9) {
        // On the tenths exactly, as a page's clock would land there, not 1e-14 short of a breath.
        ticking.tick(Math.round((ticking.now + 0.6) * 10) / 10 - ticking.now);
        const shown = steps.filter((s) => s.at <= ticking.now + 1e-9).at(-1)!;
        expect(shown.key, `at ${ticking.now}`).toBe(frameKey(ticking.pose(), ticking.particles));
      }
      expect(steps.some((s) => s.particles.length > 0)).toBe(true);
      planned.tick(until - planned.now);
      plans++;
    }
    expect(plans).toBeGreaterThanOrEqual(3);
    expect(planned.zCount).toBe(ticking.zCount);
  });

  it('draws a breath of a sleeping pet together with a Z step, however odd the moment it fell asleep', () => {
    const brain = fallenAsleep(4, 70.0131, 65.9, 0.4641);
    expect(brain.asleep).toBe(true);
    brain.tick(1.3);
    const { steps } = framePlan(brain);
    const gaps = steps.slice(1).map((s, i) => s.at - steps[i]!.at);
    // One picture every 0.6 s: a breath between two Z steps would be a third one each 1.2 s.
    expect(gaps.length).toBeGreaterThan(10);
    expect(Math.min(...gaps.slice(1))).toBeGreaterThan(0.6 - 1e-6);
  });

  it('repeats a night in a few frames, however late the page wakes for its next plan', () => {
    const brain = fallenAsleep(5, 1000.0457, 990, 0.05);
    const late = seeded(9);
    const keys = new Set<string>();
    // An hour asleep, the page waking up to 40 ms after each plan's end (timers are late).
    while (brain.now < 4600) {
      const { steps, until } = framePlan(brain);
      // The night's first Z rises alone; from then on the night repeats.
      for (const step of steps) if (step.at > 1010) keys.add(step.key);
      brain.tick(until - brain.now + late() * 0.04);
    }
    // Far fewer than the frames the host keeps, so none is ever drawn or sent twice.
    expect(keys.size).toBeLessThanOrEqual(24);
  });
});
