/* A bare GTK window that ends after its first painted frame: the least a GTK app pays to show
 * anything, against which the pet's start-up is compared. With the argument "stay" it stays open:
 * the floor of the idle benchmark. */
#include <gtk/gtk.h>

static gboolean drawn(GtkWidget *widget, cairo_t *cr, gpointer data) {
    (void)widget;
    (void)cr;
    if (!data) g_idle_add((GSourceFunc)gtk_main_quit, NULL);
    return FALSE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 160);
    gboolean stay = argc > 1 && g_strcmp0(argv[1], "stay") == 0;
    g_signal_connect(window, "draw", G_CALLBACK(drawn), GINT_TO_POINTER(stay));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
