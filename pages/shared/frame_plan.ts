// A quiet pet's frames ahead of time: from now to the brain's next event, the poses change by the
// clock alone (breaths, glances, blinks), so the host can show them on time by itself
// while the page sleeps. A plan sent before is kept while it still shows what is wanted.
import type { PetBrain } from './brain';
import type { PetPose } from './pet_pose';
import { clockChanges } from './pose';

/** How far ahead, in seconds, a plan reaches when nothing happens sooner. */
export const PLAN_AHEAD = 8;
/** A plan sent before still does when it covers this many seconds more and agrees on them. */
const PLAN_KEPT = 3;

/** One change of pose: from brain time `at` on, the pose whose JSON text is `key`. */
export interface PlanStep {
  at: number;
  key: string;
}

/** What the host was given to show, and up to which brain time. */
export interface SentPlan {
  steps: PlanStep[];
  until: number;
}

/**
 * The poses from the brain's now to its next event (at most PLAN_AHEAD on), each where it
 * starts; `through` is how far a plan sent before must agree for it to stand.
 */
export function framePlan(brain: PetBrain): {
  steps: (PlanStep & { pose: PetPose })[];
  until: number;
  through: number;
} {
  const from = brain.now;
  const until = Math.min(brain.nextEventAt(), from + PLAN_AHEAD);
  brain.drawBlinks(until);
  const poses = [{ at: from, pose: brain.pose() }];
  for (const at of clockChanges(brain, from, until)) poses.push({ at, pose: brain.poseAt(at + 1e-6) });
  const steps: (PlanStep & { pose: PetPose })[] = [];
  for (const { at, pose } of poses) {
    const key = JSON.stringify(pose);
    if (steps.length === 0 || steps.at(-1)!.key !== key) steps.push({ at, key, pose });
  }
  return { steps, until, through: Math.min(until, from + PLAN_KEPT) };
}

/** Whether `sent` shows the `wanted` steps (the first one now) at their times through `through`. */
export function planHolds(sent: SentPlan, wanted: readonly PlanStep[], through: number): boolean {
  const eps = 1e-3;
  const from = wanted[0]!.at;
  if (sent.until < through - eps) return false;
  let shown = sent.steps[0]!.key;
  for (const step of sent.steps) if (step.at <= from + eps) shown = step.key;
  if (shown !== wanted[0]!.key) return false;
  const coming = (steps: readonly PlanStep[]) =>
    steps.filter((s) => s.at > from + eps && s.at <= through + eps);
  const theirs = coming(sent.steps);
  const ours = coming(wanted);
  return (
    theirs.length === ours.length &&
    theirs.every((s, i) => Math.abs(s.at - ours[i]!.at) < eps && s.key === ours[i]!.key)
  );
}
