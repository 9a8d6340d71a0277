import { afterEach, describe, expect, it, vi } from 'vitest';
import { PrefStore } from '../shared';

const SAVE_FAILED = 'prefs.json 을 저장하지 못했다: Not a directory';

// A stand-in for the injected host bridge: its store refuses `store.set` while `broken`, with the
// host's failure text; it records what is sent to other pages and can close the settings window.
function fakeBridge() {
  const sent: [string, string, unknown][] = [];
  const listeners: { event: string; callback: (p: unknown) => void }[] = [];
  const state = { broken: false, settingsOpen: true };
  const bridge = {
    label: 'pet',
    invoke: async () => null,
    op: async (op: string, args: Record<string, unknown>) => {
      if (op === 'store.set' && state.broken) throw SAVE_FAILED;
      if (op === 'event.emit_to') {
        if (!state.settingsOpen) throw 'no window';
        sent.push([String(args.target), String(args.event), args.payload]);
      }
      return null;
    },
    listen: (event: string, callback: (p: unknown) => void) => listeners.push({ event, callback }),
    unlisten: () => {},
  };
  const hello = () => {
    for (const l of listeners) if (l.event === 'settings-hello') l.callback(null);
  };
  return { bridge, sent, state, hello };
}

async function load() {
  vi.resetModules();
  const host = fakeBridge();
  vi.stubGlobal('window', { __mochi: host.bridge });
  const { Store } = await import('../shared/host');
  const { createSaveWarning } = await import('./save_warning');
  const saves = createSaveWarning();
  const prefs = new PrefStore({
    openStore: async (file) => new Store(file) as never,
    onWriteFailure: saves.failed,
    onWriteRecovered: saves.saved,
  });
  await prefs.load();
  await saves.listen();
  return { ...host, prefs };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => vi.unstubAllGlobals());

describe('a failed preference save', () => {
  it('reaches the settings page at once and at each hello until a save works again', async () => {
    const { sent, state, hello, prefs } = await load();
    state.broken = true;
    prefs.set('sound', false);
    await settle();
    hello();
    state.broken = false;
    prefs.set('sound', true);
    await settle();
    hello();
    await prefs.checkSaved();
    await prefs.checkSaved();
    await settle();
    hello();
    await settle();
    expect(sent).toEqual([
      ['settings', 'prefs-failed', SAVE_FAILED],
      ['settings', 'prefs-failed', SAVE_FAILED],
      ['settings', 'prefs-failed', SAVE_FAILED],
      ['settings', 'prefs-failed', null],
      ['settings', 'prefs-failed', null],
    ]);
  });

  it('waits for the hello of a settings window that was closed when it happened', async () => {
    const { sent, state, hello, prefs } = await load();
    state.settingsOpen = false;
    state.broken = true;
    prefs.set('color', 'pink');
    await settle();
    expect(sent).toEqual([]);
    state.settingsOpen = true;
    hello();
    await settle();
    expect(sent).toEqual([['settings', 'prefs-failed', SAVE_FAILED]]);
    expect(prefs.values.color).toBe('pink');
  });
});
