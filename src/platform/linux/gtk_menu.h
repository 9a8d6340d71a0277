// GtkMenus built from menu descriptions, shared by the tray and the pop-up menus.
#pragma once

#include "platform/menu.h"

#include <gtk/gtk.h>

namespace mochi {

// A new floating GtkMenu with every entry shown (the tray exports only shown items); choosing
// an item calls `choice` with its id. Check items start in their described state and do not
// report the state change itself: the page rebuilds the menu from its own state.
GtkWidget* build_gtk_menu(const Menu& menu, const MenuChoice& choice);

} // namespace mochi
