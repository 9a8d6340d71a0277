// The settings window of the running app: linking Claude through its page with the native
// confirmation dialog answered from the keyboard, in a throw-away home.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { buildDir, sleep, waitFor, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;

beforeAll(async () => {
  session = await XSession.start({ size: '1280x800' });
  app = await MochiApp.start(session, (home) => mkdirSync(join(home, '.claude')));
  expect(await app.command('pet', 'open_settings')).toBeNull();
  await waitFor(
    () => app.page<boolean>('settings', 'return document.body.dataset.ready === "true"').catch(() => false),
    'the settings page',
  );
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

async function windowsNamed(name: string): Promise<string[]> {
  const pattern = '^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$';
  const out = await session.x('xdotool', 'search', '--onlyvisible', '--name', pattern).catch(() => '');
  return out.split('\n').filter(Boolean);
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

/** The Claude row's status and button texts. */
const claudeRow = () =>
  app.page<string>(
    'settings',
    `return ['.agent-status', 'button'].map((s) => document.querySelector('[data-agent="claude"] ' + s)?.textContent).join(' / ')`,
  );
const settingsFile = () => join(app.home, '.claude/settings.json');

describe('settings window', () => {
  it('opens titled in the chosen language with its agent rows', async () => {
    // The test machine's system language is English; choose Korean in the page.
    expect(await windowsNamed('Mochi Settings')).toHaveLength(1);
    await app.page(
      'settings',
      `const select = document.getElementById('language');
       select.value = 'ko';
       select.dispatchEvent(new Event('change'));
       return true`,
    );
    await waitFor(async () => (await windowsNamed('모찌 설정')).length === 1, 'the Korean title');
    expect(await claudeRow()).toBe('연결 안 됨 / 연결');
  });

  it('links Claude only after the native dialog is accepted', async () => {
    await app.page('settings', `document.getElementById('tab-ai').click(); return true`);
    await app.page('settings', `document.getElementById('agent-claude-btn').click(); return true`);
    await answerDialog('Claude Code와 연결할까요?', 'Escape');
    await sleep(300);
    expect(existsSync(settingsFile())).toBe(false);
    expect(await claudeRow()).toBe('연결 안 됨 / 연결');

    await app.page('settings', `document.getElementById('agent-claude-btn').click(); return true`);
    // The dialog's buttons are Cancel then Connect; Tab moves from the first to the second.
    await answerDialog('Claude Code와 연결할까요?', 'Tab', 'Return');
    await waitFor(async () => (await claudeRow()) === '연결됨 / 연결 끊기', 'the linked row');
    const hooks = JSON.parse(readFileSync(settingsFile(), 'utf8')).hooks;
    expect(JSON.stringify(hooks)).toContain(`${join(buildDir, 'mochi')} --mochi-hook claude start`);
  });
});
