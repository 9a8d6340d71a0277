// The stand-in StatusNotifier watcher (status_notifier.py) on a session's private bus, and
// readers of what a registered item exports: its properties and its dbusmenu layout.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { repoRoot, waitFor, type XSession } from './session';

const run = promisify(execFile);
const script = join(repoRoot, 'e2e/lib/status_notifier.py');
// Debian's own interpreter: it has python3-dbus and python3-gi, whatever else is on the PATH.
const python = '/usr/bin/python3';

export interface MenuNode {
  id: number;
  label?: string;
  enabled?: boolean;
  visible?: boolean;
  type?: string;
  'toggle-type'?: string;
  'toggle-state'?: number;
  'children-display'?: string;
  children?: MenuNode[];
}

export interface ItemState {
  properties: Record<string, unknown>;
  layout: MenuNode;
}

export class StatusNotifierWatcher {
  private items: { service: string; path: string }[] = [];
  private constructor(
    private readonly session: XSession,
    private readonly child: ChildProcess,
  ) {}

  static async start(session: XSession): Promise<StatusNotifierWatcher> {
    const child = spawn(python, [script, 'watch'], {
      env: session.env,
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    const watcher = new StatusNotifierWatcher(session, child);
    let ready = false;
    let buffer = '';
    child.stdout?.on('data', (chunk) => {
      buffer += String(chunk);
      let newline;
      while ((newline = buffer.indexOf('\n')) >= 0) {
        const line = JSON.parse(buffer.slice(0, newline));
        buffer = buffer.slice(newline + 1);
        if (line.ready) ready = true;
        else watcher.items.push(line);
      }
    });
    await waitFor(() => ready, 'the StatusNotifier watcher');
    return watcher;
  }

  /** The one item registered so far. */
  async item(): Promise<{ service: string; path: string }> {
    return waitFor(() => this.items[0], 'a registered StatusNotifier item');
  }

  async read(): Promise<ItemState> {
    const { service, path } = await this.item();
    const { stdout } = await run(python, [script, 'item', service, path], { env: this.session.env });
    return JSON.parse(stdout) as ItemState;
  }

  async click(id: number): Promise<void> {
    const { service, path } = await this.item();
    await run(python, [script, 'click', service, path, String(id)], { env: this.session.env });
  }

  stop(): void {
    this.child.kill();
  }
}

/** The visible entries of a layout as short lines: "label", "[x] label", "label >", "---"; "(off)" when disabled. */
export function menuLines(node: MenuNode, depth = 0): string[] {
  const lines: string[] = [];
  for (const child of node.children ?? []) {
    if (child.visible === false) continue;
    const pad = '  '.repeat(depth);
    if (child.type === 'separator') {
      lines.push(pad + '---');
      continue;
    }
    let text = child.label ?? '';
    if (child['toggle-type'] === 'checkmark') text = (child['toggle-state'] === 1 ? '[x] ' : '[ ] ') + text;
    if (child['children-display'] === 'submenu') text += ' >';
    if (child.enabled === false) text += ' (off)';
    lines.push(pad + text);
    lines.push(...menuLines(child, depth + 1));
  }
  return lines;
}

/** The id of the entry with that label (depth first). */
export function menuId(node: MenuNode, label: string): number {
  for (const child of node.children ?? []) {
    if (child.label === label) return child.id;
    const found = (() => {
      try {
        return menuId(child, label);
      } catch {
        return null;
      }
    })();
    if (found !== null) return found;
  }
  throw new Error(`no menu entry "${label}"`);
}
