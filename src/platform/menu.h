// Native menus built from a plain description: the page describes the entries, the platform
// builds its own menu from them and reports which item the user chose by the item's id.
#pragma once

#include "core/result.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mochi {

enum class MenuEntryKind { Item, Check, Submenu, Separator };

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::Item;
    std::string id;   // items and check items: what a choice reports
    std::string text; // all but separators
    bool enabled = true;
    bool checked = false;           // check items
    std::vector<MenuEntry> entries; // submenus

    bool operator==(const MenuEntry&) const = default;
};

using Menu = std::vector<MenuEntry>;

// Runs on the main thread with the id of the item the user chose.
using MenuChoice = std::function<void(const std::string& id)>;

// Menus that pop up at the mouse pointer over one of the application's windows.
class PopupMenus {
  public:
    virtual ~PopupMenus() = default;
    // Shows `menu` at the pointer over the window `label`. The menu closes on a choice (which
    // reaches `choice`) or a click elsewhere; a new pop-up replaces an open one.
    virtual Result<void> popup(std::string_view label, const Menu& menu, MenuChoice choice) = 0;
};

class WindowShell;
std::unique_ptr<PopupMenus> make_popup_menus(WindowShell& shell);

} // namespace mochi
