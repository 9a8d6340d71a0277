// Wandering along the bottom of the screen and perching on the front window.
// Not built yet: no trip ever starts and the pet never perches.
import type { PetContext } from './pet_context';

export type TripKind = 'walk' | 'climb';

export interface WanderDump {
  wander: { can: boolean; trip: unknown; nextTripAt: number; now: number };
  perch: { can: boolean; rect: unknown; to: unknown; ratio: number };
}

export interface PetWander {
  /** Activity clock: start a trip of a random kind when none runs, one may start and it is due. */
  maybeStartTrip(): void;
  /** Debug "trip": start a trip of that kind at once. */
  startTrip(kind: TripKind): void;
  /** Frame tick: advance the trip and the perch movement by dt seconds. */
  step(dt: number): void;
  /** True while a trip runs or the window moves to a perch target (the tick stays at 12 Hz). */
  busy(): boolean;
  /** Perch poll, every 250 ms. */
  pollPerch(): Promise<void>;
  /** The user dragged the pet. */
  holdPerch(): void;
  /** The `wander` or `perch` preference changed. */
  prefChanged(key: 'wander' | 'perch', on: boolean): void;
  /** The `wander` and `perch` records of the debug dump. */
  dump(): WanderDump;
}

export function createPetWander(ctx: PetContext): PetWander {
  void ctx;
  return {
    maybeStartTrip: () => {},
    startTrip: () => {},
    step: () => {},
    busy: () => false,
    pollPerch: async () => {},
    holdPerch: () => {},
    prefChanged: () => {},
    dump: () => ({
      wander: { can: false, trip: null, nextTripAt: 0, now: 0 },
      perch: { can: false, rect: null, to: null, ratio: 0.5 },
    }),
  };
}
