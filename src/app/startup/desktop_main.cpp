// `mochi-desktop`: the desktop role, exec'd by `mochi` with its own path as argument 1.
#include "app/startup/desktop_app.h"
#include "platform/executable.h"

#include <string>

namespace {

// Started by hand: `mochi` is expected beside us.
std::string sibling_mochi() {
    auto self = mochi::running_executable_path();
    if (!self) return "mochi";
    return self->substr(0, self->rfind('/') + 1) + "mochi";
}

} // namespace

int main(int argc, char** argv) {
    // The main thread keeps the executable's name: on Linux it is the process's name too, the one
    // `ps`, `top` and `pgrep mochi-desktop` show.
    return mochi::run_desktop(argc > 1 && argv[1][0] != '\0' ? argv[1] : sibling_mochi());
}
