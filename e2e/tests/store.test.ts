// The pages' key-value store: a JSON file in the application data folder, written whole 300 ms
// after the last change, and not lost when the session ends the application.
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { waitFor, XSession } from '../lib/session';

let session: XSession;
let app: MochiApp;

beforeAll(async () => {
  session = await XSession.start();
  app = await MochiApp.start(session);
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

const op = (name: string, args: Record<string, unknown>) =>
  app.page('pet', `return await window.__mochi.op(${JSON.stringify(name)}, ${JSON.stringify(args)})`);

it('restarts in place: same process, a fresh page, and no change lost', async () => {
  await op('store.set', { key: 'before-restart', value: 1 });
  const origin = await app.page<number>('pet', 'return performance.timeOrigin');
  void op('process.restart', {}).catch(() => undefined);
  await waitFor(
    async () => (await app.page<number>('pet', 'return performance.timeOrigin')) > origin,
    'the restarted application',
  );
  await waitFor(
    () => app.page<boolean>('pet', 'return document.visibilityState === "visible"'),
    'the pet page',
  );
  expect(app.child.exitCode).toBeNull(); // the same process id carries on
  expect(await op('store.get', { key: 'before-restart' })).toBe(1);
});

it('keeps entries, writes prefs.json with mode 600, and writes waiting changes on SIGTERM', async () => {
  const file = join(app.dataFolder, 'prefs.json');
  await op('store.set', { key: 'mochi-prefs', value: { size: 2, language: 'ko' } });
  expect(await op('store.get', { key: 'mochi-prefs' })).toEqual({ size: 2, language: 'ko' });
  await waitFor(() => JSON.parse(readFileSync(file, 'utf8'))['mochi-prefs']?.size === 2, 'the first write');
  expect(statSync(file).mode & 0o777).toBe(0o600);

  await op('store.set', { key: 'late', value: true });
  app.child.kill('SIGTERM'); // well inside the 300 ms wait
  expect(await app.exited).toEqual({ code: 0, signal: null });
  // The pet page keeps its own entries beside these.
  expect(JSON.parse(readFileSync(file, 'utf8'))).toMatchObject({
    'before-restart': 1,
    'mochi-prefs': { size: 2, language: 'ko' },
    late: true,
  });
});
