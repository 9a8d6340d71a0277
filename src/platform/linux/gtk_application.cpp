// The single-instance application around the event loop. A second launch finds the first on
// the session bus and hands it `activate`; without a session bus both would think themselves
// first, so the first also holds a lock file.
// A plain GApplication serves: GtkApplication would add session-manager and inhibit lookups that
// start the desktop portal over D-Bus on desktops that are not running it, which cost about half a
// second of start-up here, for features the pet never uses (it tracks no windows and inhibits nothing).
#include "core/file_io.h"
#include "platform/linux/gtk_window_shell.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <unistd.h>

namespace mochi {

namespace {

struct AppState {
    AppLifecycle lifecycle;
    std::string lock_path;
    bool activated = false;
    bool duplicate = false;
};

// Held until the process ends (and released by exec on restart, thanks to O_CLOEXEC).
bool take_instance_lock(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) (void)make_folders(path.substr(0, slash));
    // Never through a link planted at the name, and never waiting on a pipe there.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return true; // an unwritable folder must not keep the pet from starting
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    return true;
}

void fatal(const std::string& reason) {
    std::fprintf(stderr, "모찌를 시작하지 못했다: %s\n", reason.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

} // namespace

int run_application(std::string_view app_id, const std::string& lock_path, AppLifecycle lifecycle) {
    // Background threads open their own X connections; make Xlib safe for that first.
    XInitThreads();
    if (!gtk_init_check(nullptr, nullptr)) fatal("cannot open the display");

    AppState state{std::move(lifecycle), lock_path};
    GObjectPtr<GApplication> app(g_application_new(std::string(app_id).c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(app.get(), "startup", G_CALLBACK(+[](GApplication* a, gpointer data) {
                         auto* s = static_cast<AppState*>(data);
                         if (!take_instance_lock(s->lock_path)) {
                             s->duplicate = true;
                             return;
                         }
                         g_application_hold(a); // the pet has no window the application tracks
                         if (auto built = s->lifecycle.build(); !built) fatal(built.error());
                     }),
                     &state);
    g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                         auto* s = static_cast<AppState*>(data);
                         if (s->activated) s->lifecycle.reopen();
                         s->activated = true;
                     }),
                     &state);

    GError* raw = nullptr;
    if (!g_application_register(G_APPLICATION(app.get()), nullptr, &raw)) {
        GErrorPtr error(raw);
        fatal(error ? error->message : "cannot register the application");
    }
    if (state.duplicate) return 0;
    if (g_application_get_is_remote(G_APPLICATION(app.get()))) {
        g_application_activate(G_APPLICATION(app.get())); // the first instance raises `reopen`
        return 0;
    }
    // A session that ends sends SIGTERM: leave through the loop so waiting writes still happen.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(
            signal_number,
            +[](gpointer a) -> gboolean {
                g_application_quit(G_APPLICATION(a));
                return G_SOURCE_CONTINUE;
            },
            app.get());
    char* argv[] = {const_cast<char*>("mochi-desktop"), nullptr};
    const int status = g_application_run(G_APPLICATION(app.get()), 1, argv);
    return status != 0 ? status : requested_exit_status();
}

} // namespace mochi
