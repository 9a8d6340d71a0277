import { describe, expect, it } from 'vitest';
import { PetBrain } from './brain';
import { framePlan, planHolds, type SentPlan } from './frame_plan';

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
  it('starts with the pose of now, lists each change once, and reaches the next blink', () => {
    const brain = new PetBrain({ random: () => 0.5 });
    brain.now = 20.1;
    brain.blinkAt = 23;
    brain.fidgetAt = 40;
    const { steps, until, through } = framePlan(brain);
    expect([until, through]).toEqual([23, 23]);
    expect(steps[0]).toMatchObject({ at: 20.1, key: JSON.stringify(brain.pose()) });
    // Breaths every 0.6 s: 20.4, 21.0, 21.6, 22.2, 22.8.
    expect(steps.slice(1).map((s) => Math.round(s.at * 10) / 10)).toEqual([20.4, 21, 21.6, 22.2, 22.8]);
    expect(steps.every((s, i) => i === 0 || s.key !== steps[i - 1]!.key)).toBe(true);
  });
});
