// Events between the host and the pages and between the pages.
import { inHost, listen, platformOp } from './bridge';

/**
 * Subscribes to the events of that name that reach this page, whoever sent them; the handler
 * gets the payload alone. Yields the operation that ends the subscription.
 */
export async function onHostEvent<T = unknown>(
  event: string,
  handler: (payload: T) => void,
): Promise<() => void> {
  if (!inHost) return () => {};
  return listen(event, (payload) => handler(payload as T));
}

/** Sends an event to the page of the window with that label; delivery is not confirmed. */
export async function sendToPage(label: string, event: string, payload: unknown = null): Promise<void> {
  if (!inHost) return;
  await platformOp('event.emit_to', { target: label, event, payload });
}

/** Sends an event to every open page, this one included. */
export async function sendToAllPages(event: string, payload: unknown = null): Promise<void> {
  if (!inHost) return;
  await platformOp('event.emit', { event, payload });
}
