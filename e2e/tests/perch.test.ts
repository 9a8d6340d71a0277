// Perching in the running app: the pet sits on a real window of another program, follows it as the
// window manager moves, maximises and minimises it, stays where the user drags it, and goes home
// when the window is gone.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import {
  clientRect,
  debug,
  dump,
  findPet,
  frameRect,
  screenshot,
  settledPlace,
  type Point,
  type Rect,
} from '../lib/pet_debug';
import { sleep, waitFor, XSession } from '../lib/session';

const screen = { w: 1280, h: 800 };
/** The work area above a 40-point dock along the bottom. */
const area = { x: 0, y: 0, w: 1280, h: 760 };
/** Where the pet was last put by the user (standing on the dock); perching never changes it. */
const saved: Point = { x: 900, y: 591 };

let session: XSession;
let app: MochiApp;
let pet = '';
let other: ChildProcess | null = null;
let dock: ChildProcess | null = null;
let otherId = '';
let size = { winW: 0, winH: 0, unit: 0 };

beforeAll(async () => {
  session = await XSession.start({ compositor: true, size: `${screen.w}x${screen.h}` });
  // A dock that reserves the bottom 40 points: a maximised window then ends above it (a window over
  // the whole screen would count as full screen, and the pet would hide).
  dock = spawn(
    'xmessage',
    ['-geometry', `${screen.w}x40+0+${area.h}`, '-title', 'mochi-dock', '-buttons', '', 'dock'],
    {
      env: session.env,
      stdio: 'ignore',
    },
  );
  const dockId = await waitFor(
    async () =>
      (await session.x('xdotool', 'search', '--onlyvisible', '--name', '^mochi-dock$')).trim().split('\n')[0],
    'the dock',
  );
  await session.x(
    'xprop',
    '-id',
    dockId,
    '-f',
    '_NET_WM_STRUT',
    '32c',
    '-set',
    '_NET_WM_STRUT',
    `0, 0, 0, ${screen.h - area.h}`,
  );
  await waitFor(
    async () => (await session.x('xprop', '-root', '_NET_WORKAREA')).includes(`0, 0, ${area.w}, ${area.h}`),
    'the work area',
  );
  app = await MochiApp.start(session, (home) => {
    const folder = join(home, '.local/share/com.lanternmill.mochi');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'prefs.json'), JSON.stringify({ welcomed: true, position: saved }));
  });
  pet = await findPet(session);
  const { win } = await dump(app);
  size = { winW: win.winW, winH: win.winH, unit: win.unit };
  other = spawn(
    'xmessage',
    ['-geometry', '600x300+250+350', '-title', 'mochi-perch', '-buttons', '', 'a window to sit on'],
    {
      env: session.env,
      stdio: 'ignore',
    },
  );
  otherId = await waitFor(
    async () =>
      (await session.x('xdotool', 'search', '--onlyvisible', '--name', '^mochi-perch$'))
        .trim()
        .split('\n')[0],
    'the window to sit on',
  );
});

afterAll(async () => {
  other?.kill();
  dock?.kill();
  await app?.stop();
  await session?.stop();
});

/** Where the pet window stands to sit on the edge line at a ratio of the window's width. */
function seat(window: Rect, ratio: number, line: number): Point {
  const centre = window.x + Math.min(Math.max(ratio, 0.06), 0.94) * window.w;
  const x = Math.min(Math.max(centre - size.winW / 2, area.x), area.x + area.w - size.winW);
  // The pet's feet stand on the line: its window reaches 5 pet pixels below it.
  return { x: Math.round(x), y: Math.round(line - size.winH + 5 * size.unit) };
}

async function petAt(target: Point, what: string, timeoutMs: number): Promise<void> {
  await waitFor(
    async () => {
      const r = await clientRect(session, pet);
      return Math.abs(r.x - target.x) <= 1 && Math.abs(r.y - target.y) <= 1;
    },
    what,
    timeoutMs,
  );
}

describe('perching on a real window', () => {
  let ratio = 0;

  it('switched on, the pet sits on the front window’s top edge within a second', async () => {
    const window = await frameRect(session, otherId);
    const start = Date.now();
    await debug(app, 'pref', 'perch=true');
    // The pet stood right of the window: it takes the window's right end.
    await petAt(seat(window, 0.94, window.y), 'the pet on the window', 3000);
    // A second, give or take the time the test takes to look.
    expect(Date.now() - start).toBeLessThan(1500);
    const state = await dump(app);
    expect(state.perch).toMatchObject({ can: true, rect: window, to: seat(window, 0.94, window.y) });
    ratio = state.perch.ratio;
    expect(ratio).toBeGreaterThan(0.94);
    expect(state.prefs.position).toEqual(saved);
    await screenshot(session, 'perch-top-edge');
  });

  it('follows the window as it moves, straight to the new place without swinging back', async () => {
    await session.x('xdotool', 'windowmove', otherId, '100', '200');
    const window = await waitFor(async () => {
      const r = await frameRect(session, otherId);
      return r.x < 200 ? r : null;
    }, 'the moved window');
    const target = seat(window, ratio, window.y);
    const from = await clientRect(session, pet);
    const path: Point[] = [];
    await waitFor(
      async () => {
        const r = await clientRect(session, pet);
        path.push(r);
        return r.x === target.x && r.y === target.y;
      },
      'the pet on the moved window',
      3000,
      20,
    );
    for (let i = 1; i < path.length; i++) {
      // Every look finds the pet no farther from its target than the look before.
      expect(Math.abs(path[i].x - target.x)).toBeLessThanOrEqual(Math.abs(path[i - 1].x - target.x));
      expect(Math.abs(path[i].y - target.y)).toBeLessThanOrEqual(Math.abs(path[i - 1].y - target.y));
    }
    expect(path.some((p) => p.x !== from.x && p.x !== target.x)).toBe(true); // it eased, it did not jump
  });

  it('sits on the bottom edge of a maximised window, and back on top when it is restored', async () => {
    await session.x('wmctrl', '-i', '-r', otherId, '-b', 'add,maximized_vert,maximized_horz');
    const maximised = await frameRect(session, otherId);
    expect(maximised).toEqual(area);
    await petAt(seat(area, ratio, area.y + area.h), 'the pet on the bottom edge', 3000);
    await screenshot(session, 'perch-maximised');
    await session.x('wmctrl', '-i', '-r', otherId, '-b', 'remove,maximized_vert,maximized_horz');
    const window = await waitFor(async () => {
      const r = await frameRect(session, otherId);
      return r.w < screen.w ? r : null;
    }, 'the restored window');
    await petAt(seat(window, ratio, window.y), 'the pet back on the top edge', 3000);
  });

  it('goes back to its saved place while the window is minimised, and perches again when it returns', async () => {
    await session.x('xdotool', 'windowminimize', otherId);
    await petAt(saved, 'the pet at its saved place', 3000);
    expect((await dump(app)).perch).toMatchObject({ rect: null, to: saved });
    await session.x('wmctrl', '-i', '-a', otherId);
    await waitFor(
      async () => (await session.x('xwininfo', '-id', otherId)).includes('IsViewable'),
      'the window back',
    );
    // The window manager animates the window back: take its bounds once they hold still.
    let last = '';
    const window = await waitFor(
      async () => {
        const r = await frameRect(session, otherId);
        const same = JSON.stringify(r) === last;
        last = JSON.stringify(r);
        return same ? r : null;
      },
      'the window at rest',
      5000,
      150,
    );
    await petAt(seat(window, ratio, window.y), 'the pet on the returned window', 3000);
  });

  it('stays where the user drags it until the window moves, then sits at that spot of the window', async () => {
    const window = await frameRect(session, otherId);
    const start = await settledPlace(session, pet, 'the perched pet');
    // Grab the pet by its body and pull it 250 points left and 60 up.
    const grab = { x: start.x + size.winW / 2, y: start.y + size.winH - 20 * size.unit };
    await session.x('xdotool', 'mousemove', String(grab.x), String(grab.y));
    // The panel lets clicks through until the page has seen the mouse over the pet.
    await waitFor(
      async () => !((await dump(app)) as unknown as { passThrough: boolean }).passThrough,
      'click-through off under the pointer',
    );
    await session.x('xdotool', 'mousedown', '1');
    for (let i = 1; i <= 10; i++) {
      await session.x('xdotool', 'mousemove', String(grab.x - 25 * i), String(grab.y - 6 * i));
      await sleep(30);
    }
    await session.x('xdotool', 'mouseup', '1');
    const dropped = await settledPlace(session, pet, 'the dropped pet');
    expect(dropped).toEqual({ x: start.x - 250, y: start.y - 60 });
    await sleep(2500); // polls find the same window and leave the pet alone
    expect(await clientRect(session, pet)).toMatchObject(dropped);
    const state = await dump(app);
    expect(state.prefs.position).toEqual(dropped);
    expect(state.perch.to).toBeNull();
    const heldRatio = (dropped.x + size.winW / 2 - window.x) / window.w;
    expect(state.perch.ratio).toBeCloseTo(heldRatio, 6);

    await session.x('xdotool', 'windowmove', otherId, '300', '300');
    const moved = await waitFor(async () => {
      const r = await frameRect(session, otherId);
      return r.x > 200 ? r : null;
    }, 'the moved window');
    await petAt(seat(moved, heldRatio, moved.y), 'the pet back on the edge at the dragged spot', 3000);
  });

  it('goes back to its saved place when the window closes', async () => {
    const { prefs } = await dump(app);
    other?.kill();
    await petAt(prefs.position!, 'the pet at its saved place', 3000);
    expect((await dump(app)).perch).toMatchObject({ rect: null, to: prefs.position });
  });
});
