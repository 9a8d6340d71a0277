// `mochi-desktop`: the desktop role, exec'd by `mochi` with its own path as argument 1.
// Placeholder until the window shell lands: it starts and stays, doing nothing.
#include <cstdio>
#include <gtk/gtk.h>
#include <sys/prctl.h>

int main(int argc, char** argv) {
    ::prctl(PR_SET_NAME, "main", 0, 0, 0);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "모찌를 시작하지 못했다: cannot open display\n");
        return 101;
    }
    GtkApplication* app = gtk_application_new("com.lanternmill.mochi", G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication* a, gpointer) { g_application_hold(a); }),
                     nullptr);
    int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    (void)argc;
    return status;
}
