// A quiet pet's frames ahead of time: from now to the brain's next event, the poses change by the
// clock alone (breaths, glances, blinks), so the host can show them on time by itself
// while the page sleeps. A plan sent before is kept while it still shows what is wanted.
import type { PetBrain } from './brain';
import { particlePixel, type Particle, type PetPose } from './pet_pose';
import { clockChanges } from './pose';

/** How far ahead, in seconds, a plan reaches when nothing happens sooner. */
export const PLAN_AHEAD = 16;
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

/** The most frames one plan holds (the host takes 64); a busier stretch ends the plan early. */
export const PLAN_STEPS = 60;

/** A planned frame: its pose and the particles drawn over it. */
export type PlannedPose = PlanStep & { pose: PetPose; particles: readonly Particle[] };

/** A frame as text: the pose and where its particles are drawn; equal texts, equal pixels. */
export function frameKey(pose: PetPose, particles: readonly Particle[]): string {
  const drawn = particles.map((p) => `${p.kind}@${particlePixel(p.x)},${particlePixel(p.y)}`).join(';');
  return JSON.stringify(pose) + (particles.length > 0 ? `|${drawn}` : '');
}

/**
 * The poses from the brain's now to its next event (at most PLAN_AHEAD on), each where it
 * starts; `through` is how far a plan sent before must agree for it to stand.
 */
export function framePlan(brain: PetBrain): {
  steps: PlannedPose[];
  until: number;
  through: number;
} {
  const from = brain.now;
  let until = Math.min(brain.nextEventAt(), from + PLAN_AHEAD);
  brain.drawBlinks(until);
  const times = [...new Set([...clockChanges(brain, from, until), ...brain.particleChanges(from, until)])];
  times.sort((x, y) => x - y);
  const steps: PlannedPose[] = [];
  for (const at of [from, ...times]) {
    const t = at === from ? from : at + 1e-6;
    const pose = brain.poseAt(t);
    const particles = brain.particlesAt(t);
    const key = frameKey(pose, particles);
    if (steps.length > 0 && steps.at(-1)!.key === key) continue;
    if (steps.length === PLAN_STEPS) {
      until = at;
      break;
    }
    steps.push({ at, key, pose, particles });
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
