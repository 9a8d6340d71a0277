// The tray icon, pop-up menus and global shortcuts of the shell. Menus go over as plain entries
// (`WireEntry`); a chosen item comes back as the event `menu` with its id, a pressed shortcut as
// `shortcut` with its accelerator text. Each call rejects with the host's failure text; none
// has a substitute outside the application (callers check `inHost`).
import type { WireEntry } from '../pet_menu';
import { platformOp } from './bridge';
import { toBase64 } from './pet_window';

/** An image handed to the host: `width` x `height` RGBA pixels, straight alpha. */
export interface HostImage {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

const image = (icon: HostImage) => ({ rgba: toBase64(icon.data), width: icon.width, height: icon.height });

export const Tray = {
  /** Creates the tray icon (or replaces all of it). */
  show: (icon: HostImage, menu: WireEntry[], tooltip: string) =>
    platformOp<void>('tray.show', { icon: image(icon), menu, tooltip }),
  /** Replaces what is given; does nothing while there is no tray icon. */
  update: (changes: { icon?: HostImage; menu?: WireEntry[]; tooltip?: string }) =>
    platformOp<void>('tray.update', {
      ...(changes.icon ? { icon: image(changes.icon) } : {}),
      ...(changes.menu ? { menu: changes.menu } : {}),
      ...(changes.tooltip !== undefined ? { tooltip: changes.tooltip } : {}),
    }),
};

/** Pops a menu up at the mouse pointer over this page's window. */
export const popUpMenu = (menu: WireEntry[]) => platformOp<void>('menu.popup', { menu });

export const GlobalShortcut = {
  /** Rejects when the text is not understood or another program holds the combination. */
  register: (accelerator: string) => platformOp<void>('shortcut.register', { accelerator }),
  unregisterAll: () => platformOp<void>('shortcut.unregister_all'),
};
