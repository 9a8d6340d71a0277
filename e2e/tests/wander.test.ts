// Wandering in the running app: trips asked for with the debug command "trip" move the real pet
// window along the bottom of the screen or up a rope and back, and save where the pet ends up.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { clientRect, debug, dump, findPet, screenshot, type PetState, type Point } from '../lib/pet_debug';
import { sleep, waitFor, XSession } from '../lib/session';

// A small screen keeps the walks short: at 26 points a second a walk takes at most 14 s here.
const screen = { w: 640, h: 480 };
/** The size 3 pet (280 x 184 window, 3 points a pet pixel) at the height of its home place. */
const ground = screen.h - 6 - 184 + 15;
const start: Point = { x: 180, y: ground };

let session: XSession;
let app: MochiApp;
let pet = '';

beforeAll(async () => {
  session = await XSession.start({ compositor: true, size: `${screen.w}x${screen.h}` });
  app = await MochiApp.start(session, (home) => {
    const folder = join(home, '.local/share/com.lanternmill.mochi');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'prefs.json'), JSON.stringify({ welcomed: true, position: start }));
  });
  pet = await findPet(session);
  await waitFor(async () => (await clientRect(session, pet)).y === ground, 'the pet at its place');
  await sleep(1500); // the entrance is over
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

/** Asks for a trip until one of that kind runs (a random walk target closer than 60 points gives none). */
async function startTrip(kind: 'walk' | 'climb'): Promise<NonNullable<PetState['wander']['trip']>> {
  for (let attempt = 0; attempt < 10; attempt++) {
    const running = (await dump(app)).wander.trip;
    if (running !== null && running.kind !== kind) {
      // The activity clock set off on a trip of its own: let it finish.
      await waitFor(
        async () => (await dump(app)).wander.trip === null,
        'the clock’s trip to end',
        30_000,
        250,
      );
    }
    await debug(app, 'trip', kind);
    const { trip } = (await dump(app)).wander;
    if (trip?.kind === kind) return trip;
    await sleep(200);
  }
  throw new Error(`no ${kind} started`);
}

/** Follows the pet window until its trip is over; yields every place it was seen at. */
async function follow(): Promise<Point[]> {
  const path: Point[] = [];
  await waitFor(
    async () => {
      path.push(await clientRect(session, pet));
      return path.length % 5 === 0 && (await dump(app)).wander.trip === null;
    },
    'the end of the trip',
    30_000,
    100,
  );
  return path;
}

describe('wandering', () => {
  it('a debug walk strolls along the bottom of the screen and saves where it stopped', async () => {
    await debug(app, 'pref', 'wander=true');
    const trip = await startTrip('walk');
    expect(trip.targetY).toBe(ground);
    expect(trip.targetX).toBeGreaterThanOrEqual(4);
    expect(trip.targetX).toBeLessThanOrEqual(screen.w - 280 - 4);
    await sleep(600);
    await screenshot(session, 'wander-walk');
    const path = await follow();
    const face = Math.sign(trip.targetX - start.x);
    for (let i = 1; i < path.length; i++) {
      expect(path[i].y).toBe(ground);
      expect(Math.sign(path[i].x - path[i - 1].x) * face).toBeGreaterThanOrEqual(0);
    }
    const end = path.at(-1)!;
    expect(end).toMatchObject({ x: trip.targetX, y: ground });
    const state = await dump(app);
    expect(state.prefs.position).toEqual({ x: trip.targetX, y: ground });
    expect(state.wander.nextTripAt - state.wander.now).toBeGreaterThan(55);
    expect(state.wander.nextTripAt - state.wander.now).toBeLessThanOrEqual(181);
  });

  it('a debug climb goes up the rope and comes back down to the saved height', async () => {
    const from = await clientRect(session, pet);
    const trip = await startTrip('climb');
    expect(from.y - trip.targetY).toBeGreaterThanOrEqual(60);
    expect(from.y - trip.targetY).toBeLessThanOrEqual(220);
    await sleep(2000);
    await screenshot(session, 'wander-climb');
    const path = await follow();
    const top = Math.min(...path.map((p) => p.y));
    expect(top).toBeLessThanOrEqual(trip.targetY + 6);
    for (const p of path) expect(p.x).toBe(from.x);
    expect(path.at(-1)).toMatchObject({ x: from.x, y: ground });
    expect((await dump(app)).prefs.position).toEqual({ x: from.x, y: ground });
  });
});
