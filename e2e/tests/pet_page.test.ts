// The living pet page in the real app: relayed agent events as the pet shows them, the debug dump,
// dragging, click-through under the mouse, key counting and resizing.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MochiApp } from '../lib/app';
import { buildDir, repoRoot, sleep, waitFor, XSession } from '../lib/session';

const payloads = join(repoRoot, '../shared/testdata/payloads');
const shots = process.env.MOCHI_SHOTS_DIR ?? null;

let session: XSession;
let app: MochiApp;
let petWindow = '';

interface Dump {
  win: { winPos: { x: number; y: number }; winW: number; winH: number; unit: number };
  passThrough: boolean;
  peeking: boolean;
  bubble: { caption?: string; text: string } | null;
  stats: { today: { keys: number; aiDone: number } };
  prefs: Record<string, unknown>;
  [key: string]: unknown;
}

function relay(agent: string, event: string, payload: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn(join(buildDir, 'mochi'), ['--mochi-hook', agent, event], {
      env: { ...session.env, HOME: app.home, XDG_DATA_HOME: '' },
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`relay exited ${code}`))));
    child.stdin?.end(payload);
  });
}

const payload = (file: string) => readFileSync(join(payloads, file), 'utf8');

function debug(command: string, value?: string): Promise<void> {
  const [port, token] = readFileSync(join(app.dataFolder, 'hook-port'), 'utf8').trim().split(' ');
  return new Promise<void>((resolve, reject) => {
    const line = JSON.stringify({ debug: command, ...(value === undefined ? {} : { value }), token });
    const socket = connect(Number(port), '127.0.0.1', () => socket.end(line + '\n'));
    socket.on('close', () => resolve());
    socket.on('error', reject);
  });
}

/** Asks for a dump and waits for the new state.json. */
async function dump(): Promise<Dump> {
  const file = join(app.debugDir, 'state.json');
  rmSync(file, { force: true });
  await debug('dump');
  await waitFor(() => existsSync(file), 'state.json');
  return waitFor(() => {
    try {
      return JSON.parse(readFileSync(file, 'utf8')) as Dump;
    } catch {
      return null;
    }
  }, 'a whole state.json');
}

async function screenshot(name: string): Promise<void> {
  if (shots === null) return;
  await session.x('import', '-window', 'root', join(shots, `${name}.png`));
}

async function windowGeometry(): Promise<{ x: number; y: number; w: number; h: number }> {
  const text = await session.x('xdotool', 'getwindowgeometry', '--shell', petWindow);
  const value = (name: string) => Number(new RegExp(`${name}=(-?\\d+)`).exec(text)?.[1]);
  return { x: value('X'), y: value('Y'), w: value('WIDTH'), h: value('HEIGHT') };
}

beforeAll(async () => {
  session = await XSession.start({ compositor: true });
  app = await MochiApp.start(session);
  petWindow = await waitFor(
    async () => (await session.x('xdotool', 'search', '--onlyvisible', '--name', '^모찌$')).trim(),
    'the pet window',
  );
  await sleep(1500);
});

afterAll(async () => {
  await app?.stop();
  await session?.stop();
});

describe('the pet page', () => {
  it('stands at its home place, 280 wide, and shows itself', async () => {
    const state = await dump();
    expect(state.win).toMatchObject({ winW: 280, winH: 184, unit: 3 });
    expect(await windowGeometry()).toMatchObject({ w: 280, h: 184 });
    await screenshot('start');
  });
});
