// What the sidebar's update area shows for each update state of the pet window.
import { uiText } from '../shared';

export interface UpdateState {
  status: string;
  next: string | null;
}

export interface UpdateView {
  note: string;
  /** The note of a found version is bold. */
  strong: boolean;
  button: string;
  primary: boolean;
  /** Busy states; outside the application the button is disabled as well. */
  busy: boolean;
  /** The action the button asks the pet window for. */
  action: 'check-update' | 'install-update';
}

export function updateView(state: UpdateState): UpdateView {
  const s = uiText.s;
  const check = (note: string, busy = false): UpdateView => ({
    note,
    strong: false,
    button: s.checkUpdate,
    primary: false,
    busy,
    action: 'check-update',
  });
  const update = (note: string, extra: Partial<UpdateView> = {}): UpdateView => ({
    note,
    strong: false,
    button: s.update,
    primary: true,
    busy: false,
    action: 'check-update',
    ...extra,
  });
  switch (state.status) {
    case 'checking':
      return check(s.checking, true);
    case 'latest':
      return check(s.latest);
    case 'failed-check':
      return check(uiText.updateCheckFailed);
    case 'available':
      return update(s.newVersion({ version: state.next ?? '' }), { strong: true, action: 'install-update' });
    case 'downloading':
      return update(uiText.updateDownloading, { busy: true });
    case 'needs-download':
      // Reads "update" but checks again: the new version has to be fetched from the site by hand.
      return update(uiText.updateByHand);
    case 'failed-install':
      return update(uiText.updateFailed, { button: s.retry, action: 'install-update' });
    default:
      return check('');
  }
}
