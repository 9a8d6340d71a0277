// Finding the app's windows through xdotool, which lists the windows and then asks the X server
// about each: a window destroyed in between (a closing companion window, a tooltip, a menu) ends
// the whole search with a BadWindow error. Such a search is asked again.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * The ids of the visible windows that match the criteria (xdotool search's own words), [] when
 * none does. Throws only when the X server kept failing the search for timeoutMs.
 */
export async function searchWindows(criteria, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', ...criteria], { encoding: 'utf8' });
      return stdout.split('\n').filter(Boolean);
    } catch (error) {
      // Exit 1 with nothing on stderr: no window matched.
      if (!String(error.stderr ?? '').includes('X Error')) return [];
      if (Date.now() >= end) throw error;
      await sleep(50);
    }
  }
}

/** The first visible window that matches, waiting up to timeoutMs for one to appear. */
export async function findWindow(criteria, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const [id] = await searchWindows(criteria, Math.max(1000, end - Date.now()));
    if (id) return id;
    if (Date.now() >= end) throw new Error(`no window matches ${criteria.join(' ')}`);
    await sleep(100);
  }
}
