// The pet's menu in the real app, in the tray and on a right click, and the two global shortcuts:
// a stand-in StatusNotifier watcher reads the tray's exported menu and clicks its items, xdotool
// right-clicks the pet and presses the shortcuts, another X client holds a combination.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { execFile } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { MochiApp, withPrefs } from '../lib/app';
import { holdKey } from '../lib/key_holder';
import { debug, dump } from '../lib/pet_debug';
import { sleep, waitFor, XSession } from '../lib/session';
import { menuId, menuLines, StatusNotifierWatcher } from '../lib/status_notifier';

const run = promisify(execFile);
const shots = process.env.MOCHI_SHOTS_DIR ?? null;

/** The parts of the dump these tests read. */
interface MenuPetState {
  peeking: boolean;
  passThrough: boolean;
  shortcutsOk: boolean;
  bubble: { text: string } | null;
  prefs: Record<string, unknown>;
}

let session: XSession;
let watcher: StatusNotifierWatcher;
let app: MochiApp;
const runtimeDir = mkdtempSync(join(tmpdir(), 'mochi-runtime-'));

const state = async () => (await dump(app)) as unknown as MenuPetState;
const lines = async () => menuLines((await watcher.read()).layout);
const property = async (name: string) => (await watcher.read()).properties[name];

/** Waits until the pet page's state passes `check`. */
const stateWhere = (check: (s: MenuPetState) => boolean, what: string) =>
  waitFor(async () => {
    const s = await state();
    return check(s) ? s : null;
  }, what);

/** Clicks the tray menu's entry with that label. */
async function choose(label: string): Promise<void> {
  await watcher.click(menuId((await watcher.read()).layout, label));
}

/** The colours of the current tray icon, as "r,g,b,a" strings; keeps a copy for looking at. */
async function iconColours(copyAs: string): Promise<string[]> {
  const file = join(runtimeDir, 'mochi', `${String(await property('IconName'))}.png`);
  if (shots !== null) copyFileSync(file, join(shots, `tray-${copyAs}.png`));
  const { stdout } = await run('convert', [file, '-format', '%c', 'histogram:info:']);
  // Lines like "  96: ( 19, 33, 44,255) #13212CFF srgba(19,33,44,1)".
  return [...stdout.matchAll(/^\s*\d+: \(([^)]*)\)/gm)]
    .map((m) => m[1].replace(/\s/g, ''))
    .filter((c) => !c.endsWith(',0'));
}

async function screenshot(name: string): Promise<void> {
  if (shots !== null) await session.x('import', '-window', 'root', join(shots, `${name}.png`));
}

beforeAll(async () => {
  session = await XSession.start({ compositor: true });
  session.env.XDG_RUNTIME_DIR = runtimeDir;
  watcher = await StatusNotifierWatcher.start(session);
  // Welcomed already, so no first-run greeting covers the timer text in the bubble.
  app = await MochiApp.start(session, withPrefs({ welcomed: true }));
  await watcher.item();
  await debug(app, 'pref', 'language=ko');
  await waitFor(async () => (await lines()).includes('[ ] 숨기기'), 'the Korean menu');
});

afterAll(async () => {
  await app?.stop();
  watcher?.stop();
  await session?.stop();
});

describe('tray icon', () => {
  it('carries the whole menu in Korean and in English', async () => {
    expect(await property('Id')).toBe('mochi');
    expect(await property('Title')).toBe('모찌');
    expect(await lines()).toEqual([
      '집중 타이머 >',
      '  25분',
      '  50분',
      '  ---',
      '  그만하기 (off)',
      '모양 >',
      '  [x] 모찌',
      '  [ ] 강아지',
      '  [ ] 고양이',
      '  [ ] 햄스터',
      '  [ ] 토끼',
      '  [ ] 곰',
      '  [ ] 병아리',
      '[ ] 숨기기',
      '---',
      '설정…',
      '종료',
    ]);
    await debug(app, 'pref', 'language=en');
    await waitFor(async () => (await lines())[0] === 'Focus timer >', 'the English menu');
    expect(await property('Title')).toBe('Mochi');
    expect((await lines()).slice(5, 8)).toEqual(['Shape >', '  [x] Mochi', '  [ ] Dog']);
    expect((await lines()).slice(-4)).toEqual(['[ ] Hide', '---', 'Settings…', 'Quit']);
    await debug(app, 'pref', 'language=ko');
    await waitFor(async () => (await lines())[0] === '집중 타이머 >', 'the Korean menu again');
  });

  it('draws the current shape in the current colour with an ink outline', async () => {
    const mint = await iconColours('mochi-mint');
    expect(mint.sort()).toEqual(['19,33,44,255', '32,191,169,255']);
    const before = await property('IconName');
    await choose('강아지');
    await stateWhere((s) => s.prefs.shape === 'dog', 'the dog');
    await waitFor(async () => (await lines()).includes('  [x] 강아지'), 'the dog checked');
    expect(await property('IconName')).not.toBe(before);
    expect((await iconColours('dog-mint')).sort()).toEqual(mint);

    await debug(app, 'pref', 'color=pink');
    await waitFor(async () => (await iconColours('dog-pink')).includes('242,129,152,255'), 'a pink icon');
    expect((await iconColours('dog-pink')).sort()).toEqual(['19,33,44,255', '242,129,152,255']);
    // Each picture has its own file, the one showing among them.
    expect(readdirSync(join(runtimeDir, 'mochi'))).toContain(`${String(await property('IconName'))}.png`);
  });

  it('changes texts and marks in place, so the exported items keep their ids', async () => {
    const before = (await watcher.read()).layout;
    const ids = ['고양이', '숨기기', '설정…'].map((label) => menuId(before, label));
    await choose('고양이');
    await waitFor(async () => (await lines()).includes('  [x] 고양이'), 'the cat checked');
    await debug(app, 'pref', 'language=en');
    await waitFor(async () => (await lines())[0] === 'Focus timer >', 'the English menu');
    const after = (await watcher.read()).layout;
    expect(['Cat', 'Hide', 'Settings…'].map((label) => menuId(after, label))).toEqual(ids);
    expect((await lines()).slice(6, 9)).toEqual(['  [ ] Mochi', '  [ ] Dog', '  [x] Cat']);
    await debug(app, 'pref', 'language=ko');
    await waitFor(async () => (await lines())[0] === '집중 타이머 >', 'the Korean menu again');
  });

  it('hides the pet and brings it back', async () => {
    await choose('숨기기');
    await stateWhere((s) => s.prefs.hidden === true && s.peeking, 'the pet peeking');
    await waitFor(async () => (await lines()).includes('[x] 숨기기'), 'hide checked');
    await choose('숨기기');
    await stateWhere((s) => s.prefs.hidden === false && !s.peeking, 'the pet back');
  });

  it('starts a focus timer, then stops it', async () => {
    await choose('25분');
    const running = await stateWhere((s) => s.bubble?.text.includes('25') === true, 'the timer text');
    expect(running.bubble?.text).toMatch(/25/);
    await waitFor(async () => (await lines()).includes('  그만하기'), 'stop enabled');
    await choose('그만하기');
    await waitFor(async () => (await lines()).includes('  그만하기 (off)'), 'stop disabled');
  });

  it('opens the settings and play windows', async () => {
    await debug(app, 'pref', 'play=true');
    // The tray menu picks the play submenu up at its next rebuild.
    await choose('숨기기');
    await choose('숨기기');
    await waitFor(async () => (await lines()).includes('놀이 >'), 'the play submenu');
    await choose('주사위');
    await waitFor(
      async () => (await app.page<boolean>('play', 'return location.search.includes("dice")')) === true,
      'the play window on dice',
    );
    await choose('설정…');
    await waitFor(
      () => app.page<boolean>('settings', 'return true').catch(() => false),
      'the settings window',
    );
  });
});

describe('right-click menu', () => {
  it('opens at the pointer on the pet, and its 숨기기 makes the pet peek', async () => {
    const { x, y } = await petCentre();
    await session.x('xdotool', 'mousemove', String(x), String(y));
    // The cursor watcher tells the page, which then takes clicks over the pet.
    await stateWhere((s) => !s.passThrough, 'click-through off under the pointer');
    await session.x('xdotool', 'click', '3');
    const menu = await waitFor(async () => {
      const text = await session.x('xwininfo', '-root', '-children');
      const found =
        /"mochi-desktop": \("mochi-desktop" "Mochi-desktop"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(text);
      // GTK maps the menu window before it has its size and place: wait for both.
      const geometry = found ? found.slice(1).map(Number) : null;
      return geometry && geometry[0] > 40 && geometry[1] > 40 ? geometry : null;
    }, 'the menu window');
    const [w, h, left, top] = menu;
    // Near the screen's edges the menu opens up and to the left: one corner sits at the pointer.
    const near = (a: number, b: number, p: number) => Math.min(Math.abs(a - p), Math.abs(b - p)) <= 1;
    expect(near(left, left + w, x), `${menu} at ${x},${y}`).toBe(true);
    expect(near(top, top + h, y), `${menu} at ${x},${y}`).toBe(true);
    await screenshot('right-click-menu');
    // From the bottom: 종료, 설정…, (separator), 숨기기.
    for (const key of ['Up', 'Up', 'Up', 'Return']) await session.x('xdotool', 'key', key);
    await stateWhere((s) => s.prefs.hidden === true && s.peeking, 'the pet peeking');
    await screenshot('peeking');
    await choose('숨기기');
    await stateWhere((s) => s.prefs.hidden === false && !s.peeking, 'the pet back');
  });
});

/** The middle of the pet's body on the screen. */
async function petCentre(): Promise<{ x: number; y: number }> {
  const window = (await session.x('xdotool', 'search', '--onlyvisible', '--name', '^모찌$')).trim();
  const text = await session.x('xdotool', 'getwindowgeometry', '--shell', window);
  const value = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(text)?.[1]);
  const [cx, cy, cw, ch] = await app.page<number[]>(
    'pet',
    'const r = document.querySelector("canvas").getBoundingClientRect(); return [r.x, r.y, r.width, r.height]',
  );
  return { x: Math.round(value('X') + cx + cw / 2), y: Math.round(value('Y') + cy + ch * 0.8) };
}

describe('global shortcuts', () => {
  it('Ctrl+Alt+P hides the pet and brings it back; Ctrl+Alt+F starts and stops a 25-minute timer', async () => {
    expect((await state()).shortcutsOk).toBe(true);
    await session.x('xdotool', 'key', 'ctrl+alt+p');
    await stateWhere((s) => s.prefs.hidden === true && s.peeking, 'the pet peeking');
    await session.x('xdotool', 'key', 'ctrl+alt+p');
    await stateWhere((s) => s.prefs.hidden === false && !s.peeking, 'the pet back');

    await session.x('xdotool', 'key', 'ctrl+alt+f');
    await waitFor(async () => (await lines()).includes('  그만하기'), 'a running timer');
    expect((await state()).bubble?.text).toMatch(/25/);
    await session.x('xdotool', 'key', 'ctrl+alt+f');
    await waitFor(async () => (await lines()).includes('  그만하기 (off)'), 'no timer');
  });

  it('lets both go when turned off, and reports a combination another program holds', async () => {
    await debug(app, 'pref', 'shortcuts=false');
    await stateWhere((s) => s.prefs.shortcuts === false && !s.shortcutsOk, 'shortcuts off');
    const p = await holdKey(session, 'ctrl+alt+p');
    const f = await holdKey(session, 'ctrl+alt+f');
    try {
      expect([p.got, f.got]).toEqual(['grabbed', 'grabbed']);
      await p.release();

      await debug(app, 'pref', 'shortcuts=true');
      await stateWhere((s) => s.prefs.shortcuts === true, 'shortcuts on');
      await sleep(300);
      expect((await state()).shortcutsOk).toBe(false);
      // The one registered before the failing one still works (once its registration has gone
      // through: press until it answers).
      await waitFor(async () => {
        await session.x('xdotool', 'key', 'ctrl+alt+p');
        await sleep(700);
        return (await state()).prefs.hidden === true;
      }, 'hidden by the shortcut');
      await session.x('xdotool', 'key', 'ctrl+alt+p');
      await stateWhere((s) => s.prefs.hidden === false, 'back by the shortcut');
    } finally {
      await p.release();
      await f.release();
    }
  });
});

describe('quit', () => {
  it('ends the app with status 0', async () => {
    await choose('종료');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  });
});
