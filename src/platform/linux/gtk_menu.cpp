#include "platform/linux/gtk_menu.h"

#include <memory>

namespace mochi {

namespace {

struct ItemChoice {
    std::shared_ptr<const MenuChoice> choice;
    std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
    auto* target = static_cast<ItemChoice*>(data);
    if (*target->choice) (*target->choice)(target->id);
}

constexpr const char* kChoiceKey = "mochi-choice";

void connect_choice(GtkWidget* item, const std::shared_ptr<const MenuChoice>& choice, const std::string& id) {
    auto* target = new ItemChoice{choice, id};
    // Kept on the item too, so an update in place can give it its new id.
    g_object_set_data(G_OBJECT(item), kChoiceKey, target);
    g_signal_connect_data(
        item, "activate", G_CALLBACK(on_activate), target,
        +[](gpointer data, GClosure*) { delete static_cast<ItemChoice*>(data); }, GConnectFlags(0));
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

bool same_layout(const Menu& a, const Menu& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind == MenuEntryKind::Submenu && !same_layout(a[i].entries, b[i].entries)) return false;
    }
    return true;
}

// Walks the built items beside their descriptions; `same_layout` has matched them one to one.
void update_gtk_menu(GtkWidget* built, const Menu& menu) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(built));
    GList* child = children;
    for (const MenuEntry& entry : menu) {
        GtkWidget* item = GTK_WIDGET(child->data);
        child = child->next;
        if (auto* target = static_cast<ItemChoice*>(g_object_get_data(G_OBJECT(item), kChoiceKey)))
            target->id = entry.id;
        if (entry.kind != MenuEntryKind::Separator) {
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
            if (label == nullptr || entry.text != label)
                gtk_menu_item_set_label(GTK_MENU_ITEM(item), entry.text.c_str());
        }
        if (entry.kind == MenuEntryKind::Check &&
            bool(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) != entry.checked) {
            // Setting the state activates the item; that is no choice of the user's.
            g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                            reinterpret_cast<gpointer>(&on_activate), nullptr);
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                              reinterpret_cast<gpointer>(&on_activate), nullptr);
        }
        if (entry.kind == MenuEntryKind::Submenu)
            update_gtk_menu(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)), entry.entries);
        if (bool(gtk_widget_get_sensitive(item)) != entry.enabled)
            gtk_widget_set_sensitive(item, entry.enabled);
    }
    g_list_free(children);
}

GtkWidget* build_gtk_menu(const Menu& menu, const MenuChoice& choice) {
    GtkWidget* root = gtk_menu_new();
    fill(GTK_MENU_SHELL(root), menu, std::make_shared<const MenuChoice>(choice));
    gtk_widget_show_all(root);
    return root;
}

} // namespace mochi
