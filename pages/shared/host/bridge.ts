// The raw channel to the host: the frozen `window.__mochi` that the application injects into
// each of its pages before any page script runs. Absent in an ordinary browser.

export interface HostBridge {
  readonly label: string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  op(op: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): number;
  unlisten(id: number): void;
}

declare global {
  interface Window {
    __mochi?: HostBridge;
  }
}

function findBridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__mochi;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

const bridge = findBridge();

/** True inside the application's web view; fixed when the module loads. */
export const inHost: boolean = bridge !== null;

// A failing host call rejects with its failure text alone, whatever shape the web view gave it.
function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function requireBridge(): HostBridge {
  if (!bridge) throw new Error('not inside the application');
  return bridge;
}

/** Calls a host command; resolves with its result, rejects with its failure text. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await requireBridge().invoke(cmd, args)) as T;
  } catch (error) {
    throw failureText(error);
  }
}

/** Calls a platform operation of the shell (window, events, store, dialogs, opener, process). */
export async function platformOp<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await requireBridge().op(op, args)) as T;
  } catch (error) {
    throw failureText(error);
  }
}

/** Subscribes to events that reach this page; yields the function that ends the subscription. */
export function listen(event: string, callback: (payload: unknown) => void): () => void {
  const host = requireBridge();
  const id = host.listen(event, callback);
  return () => host.unlisten(id);
}

/** The label of this page's window ("pet", "play", "settings"); null outside the application. */
export const windowLabel: string | null = bridge?.label ?? null;
