// GtkMenus built from menu descriptions, shared by the tray and the pop-up menus.
#pragma once

#include "platform/menu.h"

#include <gtk/gtk.h>

namespace mochi {

// A new floating GtkMenu with every entry shown (the tray exports only shown items); choosing
// an item calls `choice` with its id. Check items start in their described state and do not
// report the state change itself: the page rebuilds the menu from its own state.
GtkWidget* build_gtk_menu(const Menu& menu, const MenuChoice& choice);

// Whether two menus differ only in ids, texts, enabled and checked states: the same kinds of
// entries in the same places.
bool same_layout(const Menu& a, const Menu& b);

// Brings a menu built from a description of the same layout up to `menu` in place, so the tray's
// exported items keep their identities (an open menu stays open) and nothing is built anew. Like
// building, it reports no choice.
void update_gtk_menu(GtkWidget* built, const Menu& menu);

} // namespace mochi
