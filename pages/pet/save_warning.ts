// A preference save that failed reaches the settings page as `prefs-failed` with the host's text:
// at once, and again whenever that page says hello, until a later save works (then with null).
// The pet page asks whether its changes were saved with the clock's tick, once a second: longer
// than the host's save delay.
import { onHostEvent, sendToPage } from '../shared/host';

export interface SaveWarning {
  /** For `PrefStore`'s `onWriteFailure`. */
  failed(message: string): void;
  /** For `PrefStore`'s `onWriteRecovered`. */
  saved(): void;
  /** Answers the settings page's hellos with the failure, if one is standing. */
  listen(): Promise<unknown>;
}

export function createSaveWarning(): SaveWarning {
  let standing: string | null = null;
  // The settings window may be closed: then there is nobody to tell until it says hello.
  const tell = () => void sendToPage('settings', 'prefs-failed', standing).catch(() => {});
  return {
    failed(message) {
      standing = message;
      tell();
    },
    saved() {
      standing = null;
      tell();
    },
    listen: () => onHostEvent('settings-hello', tell),
  };
}
