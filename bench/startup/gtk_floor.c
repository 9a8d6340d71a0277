/* A bare GTK window that ends after its first painted frame: the least a GTK app pays to show
 * anything, against which the pet's start-up is compared. */
#include <gtk/gtk.h>

static gboolean drawn(GtkWidget *widget, cairo_t *cr, gpointer data) {
    (void)widget;
    (void)cr;
    (void)data;
    g_idle_add((GSourceFunc)gtk_main_quit, NULL);
    return FALSE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 160);
    g_signal_connect(window, "draw", G_CALLBACK(drawn), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
