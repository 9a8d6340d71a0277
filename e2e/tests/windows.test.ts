// The play and settings windows opened from a page: one of each, raised and switched when open,
// and tab names that cannot reach the address or the tab script uncleaned.
import { readdirSync, readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp, withPrefs } from '../lib/app';
import { waitFor, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;

async function windowsTitled(title: string): Promise<string[]> {
  const out = await session.x('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).catch(() => '');
  return out.split('\n').filter(Boolean);
}

async function activeTitle(): Promise<string> {
  return (await session.x('xdotool', 'getactivewindow', 'getwindowname')).trim();
}

/** The app's web processes, and its IPC receive threads (one for each process it talks to). */
function webKitLoad(pid: number): { webProcesses: number; receiveThreads: number } {
  let webProcesses = 0;
  for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const [, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(ppid) === pid && stat.includes('(WebKitWebProc')) webProcesses += 1;
    } catch {
      // ended while we looked
    }
  }
  const receiveThreads = readdirSync(`/proc/${pid}/task`).filter((t) =>
    readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').startsWith('ReceiveQueue'),
  ).length;
  return { webProcesses, receiveThreads };
}

beforeAll(async () => {
  session = await XSession.start({ size: '1600x1000' });
  // The windows' titles follow the language; the ones below are the Korean ones.
  app = await MochiApp.start(session, withPrefs({ language: 'ko' }));
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

describe('open_play', () => {
  it('opens one play window on the asked tab, then switches the open one and raises it', async () => {
    expect(await app.command('pet', 'open_play', { tab: 'dice' })).toBeNull();
    await waitFor(async () => (await windowsTitled('모찌 놀이')).length === 1, 'the play window');
    await waitFor(
      async () => (await app.page('play', 'return document.body.dataset.tab')) === 'dice',
      'the dice tab',
    );
    expect(await app.page('play', 'return location.href')).toBe('mochi://localhost/play.html?tab=dice');
    const [width, height] = (
      await session.x('xdotool', 'search', '--onlyvisible', '--name', '^모찌 놀이$', 'getwindowgeometry')
    )
      .match(/Geometry: (\d+)x(\d+)/)!
      .slice(1)
      .map(Number);
    expect([width, height]).toEqual([560, 800]);

    await app.page('play', 'window.__loads = (window.__loads ?? 0) + 1; return true');
    await app.command('pet', 'open_settings');
    await waitFor(
      async () => ['모찌 설정', 'Mochi Settings'].includes(await activeTitle()),
      'the settings window in front',
    );
    expect(await app.command('pet', 'open_play', { tab: 'ladder' })).toBeNull();
    await waitFor(
      async () => (await app.page('play', 'return document.body.dataset.tab')) === 'ladder',
      'the ladder tab',
    );
    await waitFor(async () => (await activeTitle()) === '모찌 놀이', 'the play window in front');
    expect(await windowsTitled('모찌 놀이')).toHaveLength(1);
    expect(await app.page('play', 'return window.__loads')).toBe(1); // switched, not reloaded
  });

  it('keeps only ASCII letters and digits of a hostile tab name', async () => {
    await app.page(
      'play',
      `window.__tabs = []; const orig = window.mochiTab; window.mochiTab = (t) => { window.__tabs.push(t); orig(t); }; return true`,
    );
    const hostile = [
      ["d'); window.__pwned = 1; ('", 'dwindowpwned1'],
      ['</script><b>x', 'scriptbx'],
      ['주사위dice\u2028', 'dice'],
      ['"\\`${1}`', '1'],
    ];
    for (const [tab] of hostile) expect(await app.command('pet', 'open_play', { tab })).toBeNull();
    await waitFor(
      async () => (await app.page<string[]>('play', 'return window.__tabs')).length === hostile.length,
      'the tab calls',
    );
    expect(await app.page('play', 'return window.__tabs')).toEqual(hostile.map(([, clean]) => clean));
    expect(await app.page('play', 'return window.__pwned ?? null')).toBeNull();
  });

  it('puts the cleaned name in the address of a new play window', async () => {
    await session.x('xdotool', 'search', '--onlyvisible', '--name', '^모찌 놀이$', 'windowclose');
    await waitFor(async () => (await windowsTitled('모찌 놀이')).length === 0, 'the play window to close');
    await waitFor(async () => {
      const reply = await app.command('pet', 'open_play', {
        tab: "la'dder?x=1&y=<2>",
      });
      return reply === null;
    }, 'open_play after closing');
    await waitFor(
      async () =>
        (await app.page('play', 'return location.href').catch(() => '')) ===
        'mochi://localhost/play.html?tab=ladderx1y2',
      'the cleaned address',
    );
  });
});

describe('open_settings', () => {
  it('keeps one settings window and brings it back when minimised', async () => {
    // The page titles its window in the UI language, which follows the system's here.
    await waitFor(
      () => app.page<boolean>('settings', 'return document.body.dataset.ready === "true"'),
      'the page',
    );
    const title = await app.page<string>('settings', 'return document.title');
    expect(['모찌 설정', 'Mochi Settings']).toContain(title);
    const [id] = await windowsTitled(title);
    await session.x('xdotool', 'windowminimize', id);
    await waitFor(async () => (await windowsTitled(title)).length === 0, 'the settings window to minimise');
    expect(await app.command('pet', 'open_settings')).toBeNull();
    await waitFor(async () => (await windowsTitled(title)).length === 1, 'the settings window back');
    await waitFor(async () => (await activeTitle()) === title, 'the settings window focused');
    expect(await app.page('settings', 'return location.href')).toBe('mochi://localhost/settings.html');
  });
});

describe('the companion windows', () => {
  it("run in the pet page's web process, so opening and closing them starts and ends none", async () => {
    const before = webKitLoad(app.pid);
    expect(before.webProcesses).toBe(1);
    for (let round = 0; round < 2; round++) {
      for (const [command, label, title] of [
        ['open_settings', 'settings', '모찌 설정'],
        ['open_play', 'play', '모찌 놀이'],
      ] as const) {
        await app.command('pet', command, command === 'open_play' ? { tab: 'dice' } : {});
        await waitFor(
          () => app.page<boolean>(label, 'return document.readyState === "complete"').catch(() => false),
          `the ${label} page`,
        );
        expect(webKitLoad(app.pid)).toEqual(before);
        for (const id of await windowsTitled(title)) await session.x('xdotool', 'windowclose', id);
        await waitFor(async () => (await windowsTitled(title)).length === 0, `the ${label} window to close`);
      }
    }
    expect(webKitLoad(app.pid)).toEqual(before);
  });
});
