#include "platform/leftover_children.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace mochi {

namespace {

// The parent named by /proc/<pid>/stat, whose second field (the command) may hold spaces and ")".
pid_t parent_of(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) return -1;
    // After ") " come the state letter and a space, then the parent's id.
    const char* begin = stat.data() + close + 4;
    pid_t parent = -1;
    std::from_chars(begin, stat.data() + stat.size(), parent);
    return parent;
}

} // namespace

void reap_leftover_children() {
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (failed != std::errc() || end != name.data() + name.size()) continue;
        if (parent_of(name) != self) continue;
        // GLib's watch waits for exactly this child, so the children this image starts stay
        // with whoever started them.
        g_child_watch_add(
            pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    }
}

} // namespace mochi
