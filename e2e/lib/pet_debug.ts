// The pet page's debug channel in the running app: commands over the hook port (as a relay would
// send them in debug mode) and the state dump the page writes in answer to "dump".
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import type { MochiApp } from './app';
import { waitFor } from './session';

/** Sends one debug command ("pref", "shape", "dump", ...) to the pet page. */
export function sendDebug(app: MochiApp, command: string, value?: string): Promise<void> {
  const [port, token] = readFileSync(join(app.dataFolder, 'hook-port'), 'utf8').trim().split(' ');
  return new Promise<void>((resolve, reject) => {
    const line = JSON.stringify({ debug: command, ...(value === undefined ? {} : { value }), token });
    const socket = connect(Number(port), '127.0.0.1', () => socket.end(line + '\n'));
    socket.on('close', () => resolve());
    socket.on('error', reject);
  });
}

/** Asks for a dump and yields the new state.json. */
export async function petState<T = Record<string, unknown>>(app: MochiApp): Promise<T> {
  const file = join(app.debugDir, 'state.json');
  rmSync(file, { force: true });
  await sendDebug(app, 'dump');
  return waitFor(() => {
    if (!existsSync(file)) return null;
    try {
      return JSON.parse(readFileSync(file, 'utf8')) as T;
    } catch {
      return null;
    }
  }, 'a whole state.json');
}
