// The pet's menu (right-click and tray), the tray icon and the two global shortcuts.
// Not built yet: every call does nothing and the shortcuts count as not registered.
import type { PetContext } from './pet_context';

export interface PetMenus {
  /** Start-up: create the tray icon with its image and menu (inside the host only). */
  createTray(): Promise<void>;
  /** Rebuild the tray menu; with `redrawIcon` also draw a new tray icon. */
  refreshMenus(redrawIcon: boolean): void;
  /** Right click on the pet: pop the menu up at the mouse. */
  openPetMenu(): void;
  /** (Re-)register the shortcuts as the `shortcuts` preference says; reports `shortcuts-ok`. */
  registerShortcuts(): Promise<void>;
  /** True while both global shortcuts are registered. */
  shortcutsOk(): boolean;
}

export function createPetMenus(ctx: PetContext): PetMenus {
  void ctx;
  return {
    createTray: async () => {},
    refreshMenus: () => {},
    openPetMenu: () => {},
    registerShortcuts: async () => {},
    shortcutsOk: () => false,
  };
}
