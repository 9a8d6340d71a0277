// `mochi-desktop`: the desktop role, exec'd by `mochi` with its own path as argument 1.
#include "app/desktop_app.h"

#include <climits>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Started by hand: `mochi` is expected beside us.
std::string sibling_mochi() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "mochi";
    std::string self(buffer, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + "mochi";
}

} // namespace

int main(int argc, char** argv) {
    ::prctl(PR_SET_NAME, "main", 0, 0, 0);
    return mochi::run_desktop(argc > 1 && argv[1][0] != '\0' ? argv[1] : sibling_mochi());
}
