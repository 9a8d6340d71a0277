// The settings window of the running app, opened through the pet's debug command: linking Claude
// through its page with the native confirmation dialog answered from the keyboard, in a throw-away
// home, and changes in the page reaching the pet at once (and the pet's answers reaching the page).
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { debug } from '../lib/pet_debug';
import { buildDir, sleep, waitFor, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;

async function windowsNamed(name: string): Promise<string[]> {
  const pattern = '^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$';
  const out = await session.x('xdotool', 'search', '--onlyvisible', '--name', pattern).catch(() => '');
  return out.split('\n').filter(Boolean);
}

async function geometry(window: string): Promise<{ w: number; h: number }> {
  const text = await session.x('xdotool', 'getwindowgeometry', '--shell', window);
  const value = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(text)?.[1]);
  return { w: value('WIDTH'), h: value('HEIGHT') };
}

/** Waits for the native dialog of that title and answers it with the keys given. */
async function answerDialog(title: string, ...keys: string[]): Promise<void> {
  const [dialog] = await waitFor(async () => {
    const found = await windowsNamed(title);
    return found.length ? found : null;
  }, `the dialog "${title}"`);
  await session.x('xdotool', 'windowactivate', '--sync', dialog);
  await session.x('xdotool', 'key', '--clearmodifiers', ...keys);
  await waitFor(async () => (await windowsNamed(title)).length === 0, 'the dialog to close');
}

const settings = <T>(body: string) => app.page<T>('settings', body);
const click = (selector: string) =>
  settings(`document.querySelector(${JSON.stringify(selector)}).click(); return true`);

beforeAll(async () => {
  // The pet is a transparent window: run with a compositing manager, as desktops do.
  session = await XSession.start({ size: '1280x800', compositor: true });
  app = await MochiApp.start(session, (home) => mkdirSync(join(home, '.claude')));
  await debug(app, 'open-settings');
  await waitFor(
    () => settings<boolean>('return document.body.dataset.ready === "true"').catch(() => false),
    'the settings page',
  );
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

describe('settings window', () => {
  it('switches the pet and itself to the chosen language', async () => {
    // The test machine's system language is English.
    expect(await windowsNamed('Mochi Settings')).toHaveLength(1);
    await settings(
      `const select = document.getElementById('language');
       select.value = 'ko';
       select.dispatchEvent(new Event('change'));
       return true`,
    );
    await waitFor(async () => (await windowsNamed('모찌 설정')).length === 1, 'the Korean title');
    await waitFor(
      () => app.page<boolean>('pet', 'return document.documentElement.lang === "ko"'),
      'the pet in Korean',
    );
  });

  const claudeRow = () =>
    settings<string>(
      `return ['.agent-status', 'button'].map((s) => document.querySelector('[data-agent="claude"] ' + s)?.textContent).join(' / ')`,
    );
  const settingsFile = () => join(app.home, '.claude/settings.json');

  it('links Claude only after the native dialog is accepted', async () => {
    await click('#tab-ai');
    expect(await claudeRow()).toBe('연결 안 됨 / 연결');
    await click('#agent-claude-btn');
    await answerDialog('Claude Code와 연결할까요?', 'Escape');
    await sleep(300);
    expect(existsSync(settingsFile())).toBe(false);
    expect(await claudeRow()).toBe('연결 안 됨 / 연결');

    await click('#agent-claude-btn');
    // The dialog's buttons are Cancel then Connect; Tab moves from the first to the second.
    await answerDialog('Claude Code와 연결할까요?', 'Tab', 'Return');
    await waitFor(async () => (await claudeRow()) === '연결됨 / 연결 끊기', 'the linked row');
    const hooks = JSON.parse(readFileSync(settingsFile(), 'utf8')).hooks;
    expect(JSON.stringify(hooks)).toContain(`${join(buildDir, 'mochi')} --mochi-hook claude start`);
  });

  it('resizes the pet at once when another size is chosen', async () => {
    const [pet] = await windowsNamed('모찌');
    const before = await geometry(pet);
    expect(before).toEqual({ w: 280, h: 184 });
    await click('#tab-look');
    await click('#size [data-size="4"]');
    await waitFor(async () => (await geometry(pet)).h === 228, 'the bigger pet');
  });

  it('shows what the pet window reports: a preference set elsewhere', async () => {
    await click('#tab-move');
    expect(await settings('return document.querySelector("[data-pref=perch]").checked')).toBe(false);
    await debug(app, 'pref', 'perch=true');
    await waitFor(
      () => settings<boolean>('return document.querySelector("[data-pref=wander]").disabled'),
      'wander disabled by the pet’s snapshot',
    );
    expect(await settings('return document.querySelector("[data-pref=perch]").checked')).toBe(true);
  });
});
