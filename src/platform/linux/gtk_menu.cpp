#include "platform/linux/gtk_menu.h"

#include <memory>

namespace mochi {

namespace {

struct ItemChoice {
    std::shared_ptr<const MenuChoice> choice;
    std::string id;
};

void connect_choice(GtkWidget* item, const std::shared_ptr<const MenuChoice>& choice, const std::string& id) {
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* target = static_cast<ItemChoice*>(data);
            if (*target->choice) (*target->choice)(target->id);
        }),
        new ItemChoice{choice, id}, +[](gpointer data, GClosure*) { delete static_cast<ItemChoice*>(data); },
        GConnectFlags(0));
}

void fill(GtkMenuShell* shell, const Menu& menu, const std::shared_ptr<const MenuChoice>& choice) {
    for (const MenuEntry& entry : menu) {
        GtkWidget* item = nullptr;
        switch (entry.kind) {
        case MenuEntryKind::Separator:
            item = gtk_separator_menu_item_new();
            break;
        case MenuEntryKind::Item:
            item = gtk_menu_item_new_with_label(entry.text.c_str());
            connect_choice(item, choice, entry.id);
            break;
        case MenuEntryKind::Check:
            item = gtk_check_menu_item_new_with_label(entry.text.c_str());
            // Set before the handler is connected, so building reports no choice.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            connect_choice(item, choice, entry.id);
            break;
        case MenuEntryKind::Submenu: {
            item = gtk_menu_item_new_with_label(entry.text.c_str());
            GtkWidget* sub = gtk_menu_new();
            fill(GTK_MENU_SHELL(sub), entry.entries, choice);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
            break;
        }
        }
        gtk_widget_set_sensitive(item, entry.enabled);
        gtk_menu_shell_append(shell, item);
    }
}

} // namespace

GtkWidget* build_gtk_menu(const Menu& menu, const MenuChoice& choice) {
    GtkWidget* root = gtk_menu_new();
    fill(GTK_MENU_SHELL(root), menu, std::make_shared<const MenuChoice>(choice));
    gtk_widget_show_all(root);
    return root;
}

} // namespace mochi
