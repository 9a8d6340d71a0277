// The shell's other facilities for the pages: application identity, the window list and
// monitors, the key-value store, dialogs, links and the process. Each rejects with the host's
// failure text; none has a substitute outside the application (callers check `inHost`).
import { platformOp } from './bridge';
import type { Monitor } from './pet_window';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export const App = {
  name: () => platformOp<string>('app.name'),
  version: () => platformOp<string>('app.version'),
  identifier: () => platformOp<string>('app.identifier'),
};

export const CurrentWindow = {
  position: () => platformOp<{ x: number; y: number }>('window.position'),
  size: () => platformOp<{ width: number; height: number }>('window.size'),
  scaleFactor: () => platformOp<number>('window.scale'),
  title: () => platformOp<string>('window.title'),
  isVisible: () => platformOp<boolean>('window.visible'),
  monitors: () => platformOp<Monitor[]>('window.monitors'),
  currentMonitor: () => platformOp<Monitor | null>('window.current_monitor'),
  primaryMonitor: () => platformOp<Monitor | null>('window.primary_monitor'),
  /** The global mouse position in physical pixels. */
  cursorPosition: () => platformOp<{ x: number; y: number }>('window.cursor'),
  show: () => platformOp<void>('window.show'),
  hide: () => platformOp<void>('window.hide'),
  setPosition: (x: number, y: number) => platformOp<void>('window.set_position', { x, y }),
  setSize: (width: number, height: number) => platformOp<void>('window.set_size', { width, height }),
  setTitle: (title: string) => platformOp<void>('window.set_title', { title }),
  setIgnoreMouseEvents: (ignore: boolean) => platformOp<void>('window.ignore_mouse', { ignore }),
};

/** A JSON store file in the application data folder, written 300 ms after the last change. */
export class Store {
  constructor(private readonly file = 'prefs.json') {}
  get<T extends Json>(key: string) {
    return platformOp<T | null>('store.get', { file: this.file, key });
  }
  set(key: string, value: Json) {
    return platformOp<void>('store.set', { file: this.file, key, value });
  }
  delete(key: string) {
    return platformOp<boolean>('store.delete', { file: this.file, key });
  }
  entries() {
    return platformOp<Record<string, Json>>('store.entries', { file: this.file });
  }
  clear() {
    return platformOp<void>('store.clear', { file: this.file });
  }
  reload() {
    return platformOp<void>('store.reload', { file: this.file });
  }
  save() {
    return platformOp<void>('store.save', { file: this.file });
  }
}

export interface DialogOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}

export const Dialog = {
  message: (message: string, options: DialogOptions = {}) =>
    platformOp<void>('dialog.message', { message, ...options }),
  /** Resolves true when the user chose OK. */
  confirm: (message: string, options: DialogOptions = {}) =>
    platformOp<boolean>('dialog.confirm', { message, ...options }),
};

/** Opens an http, https, mailto or tel address in the default application. */
export const openLink = (url: string) => platformOp<void>('opener.open', { url });

/** What the update endpoint offers: a newer version than the running one. */
export interface UpdateInfo {
  version: string;
  notes: string;
  date: string;
}

export const Updater = {
  /** Resolves null when no newer version is offered. */
  check: () => platformOp<UpdateInfo | null>('updater.check'),
  /** Downloads, verifies and installs the update the last check found; restart afterwards. */
  downloadAndInstall: () => platformOp<void>('updater.download_and_install'),
};

/** Start at login for the current user. */
export const Autostart = {
  isEnabled: () => platformOp<boolean>('autostart.is_enabled'),
  enable: () => platformOp<void>('autostart.enable'),
  disable: () => platformOp<void>('autostart.disable'),
};

export const Process = {
  restart: () => platformOp<void>('process.restart'),
  exit: (code = 0) => platformOp<void>('process.exit', { code }),
};
