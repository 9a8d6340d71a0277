// A preference save that fails for real (a folder where prefs.json goes): the settings window warns,
// whether it was open at the time or opened later, and the warning goes once a save works again.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { debug } from '../lib/pet_debug';
import { waitFor, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;
const shots = process.env.MOCHI_SHOTS_DIR ?? null;

beforeAll(async () => {
  session = await XSession.start({ size: '1280x800' });
  app = await MochiApp.start(session);
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

const prefsFile = () => join(app.dataFolder, 'prefs.json');
const settings = <T>(body: string) => app.page<T>('settings', body);
const warning = () =>
  settings<string>('return document.querySelector("#save-warning[role=alert]").innerText').catch(() => null);
const REASON = 'prefs.json 을 저장하지 못했다: Is a directory';

// rename() cannot put a file in the place of a folder that holds something.
function blockSaves(): void {
  rmSync(prefsFile(), { recursive: true, force: true });
  mkdirSync(prefsFile());
  writeFileSync(join(prefsFile(), 'in-the-way'), '');
}

function allowSaves(): void {
  rmSync(prefsFile(), { recursive: true, force: true });
}

it('warns in the settings window while saves fail, and stops once one works', async () => {
  await debug(app, 'pref', 'sound=true');
  await waitFor(() => {
    try {
      return JSON.parse(readFileSync(prefsFile(), 'utf8')).sound === true;
    } catch {
      return false;
    }
  }, 'the first save');

  // Fails while no settings window is open: the window learns it when it says hello.
  blockSaves();
  await debug(app, 'pref', 'sound=false');
  await new Promise((resolve) => setTimeout(resolve, 3_000)); // the pet page has found out by now
  await debug(app, 'open-settings');
  await waitFor(
    () => settings<boolean>('return document.body.dataset.ready === "true"').catch(() => false),
    'the settings page',
  );
  await waitFor(async () => (await warning())?.endsWith(REASON) === true, 'the warning after hello');
  expect(await warning()).toMatch(/^(설정을 저장하지 못했어요|Couldn't save your settings) · /);
  if (shots !== null) await session.x('import', '-window', 'root', join(shots, 'save-warning.png'));

  // A later save works: the warning goes, and the change made meanwhile is in the file.
  allowSaves();
  await debug(app, 'pref', 'greetings=false');
  await waitFor(async () => (await warning()) === '', 'the warning to go');
  expect(JSON.parse(readFileSync(prefsFile(), 'utf8'))).toMatchObject({ sound: false, greetings: false });

  // Fails again while the window is open, for a change made in the window itself.
  blockSaves();
  await settings('document.querySelector("[data-pref=sound]").click(); return true');
  await waitFor(async () => (await warning())?.endsWith(REASON) === true, 'the warning at once');
  allowSaves();
});
