// Pop-up menus at the pointer. gtk_menu_popup_at_pointer wants the event that triggered it, and
// the page's right click reaches us as a command, not an event: a button press on the window
// is made up with the seat's pointer as its device and the pointer's place as its position.
#include "platform/linux/g_ptr.h"
#include "platform/linux/gtk_menu.h"
#include "platform/linux/gtk_window_shell.h"

namespace mochi {

namespace {

struct GdkEventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

class GtkPopupMenus final : public PopupMenus {
  public:
    explicit GtkPopupMenus(GtkWindowShell& shell) : m_shell(shell) {}
    ~GtkPopupMenus() override { close(); }

    Result<void> popup(std::string_view label, const Menu& menu, MenuChoice choice) override {
        auto window = m_shell.native_window(label);
        if (!window) return failure(window.error());
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(*window));
        if (!gdk_window) return failure("menu: the window is not on screen");
        close();

        GdkDevice* pointer =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk_window)));
        std::unique_ptr<GdkEvent, GdkEventFree> trigger(gdk_event_new(GDK_BUTTON_PRESS));
        trigger->button.window = GDK_WINDOW(g_object_ref(gdk_window));
        trigger->button.send_event = TRUE;
        trigger->button.time = GDK_CURRENT_TIME;
        trigger->button.button = GDK_BUTTON_SECONDARY;
        gdk_window_get_device_position_double(gdk_window, pointer, &trigger->button.x, &trigger->button.y,
                                              nullptr);
        gdk_device_get_position_double(pointer, nullptr, &trigger->button.x_root, &trigger->button.y_root);
        gdk_event_set_device(trigger.get(), pointer);

        GtkWidget* built = build_gtk_menu(menu, choice);
        m_open.reset(GTK_WIDGET(g_object_ref_sink(built)));
        gtk_menu_attach_to_widget(GTK_MENU(built), GTK_WIDGET(*window), nullptr);
        // The item's own `activate` comes after the menu's `deactivate`: destroy only later.
        g_signal_connect(built, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                             g_idle_add(
                                 +[](gpointer menu) -> gboolean {
                                     gtk_widget_destroy(GTK_WIDGET(menu));
                                     g_object_unref(menu);
                                     return G_SOURCE_REMOVE;
                                 },
                                 g_object_ref(shell));
                         }),
                         nullptr);
        gtk_menu_popup_at_pointer(GTK_MENU(built), trigger.get());
        if (!gtk_widget_get_visible(built)) {
            close();
            return failure("menu: the pointer could not be grabbed");
        }
        return {};
    }

  private:
    void close() {
        if (!m_open) return;
        // A menu the user closed is already on its way out.
        if (gtk_widget_get_visible(m_open.get())) gtk_menu_shell_deactivate(GTK_MENU_SHELL(m_open.get()));
        m_open.reset();
    }

    GtkWindowShell& m_shell;
    GObjectPtr<GtkWidget> m_open;
};

} // namespace

std::unique_ptr<PopupMenus> make_popup_menus(WindowShell& shell) {
    return std::make_unique<GtkPopupMenus>(dynamic_cast<GtkWindowShell&>(shell));
}

} // namespace mochi
