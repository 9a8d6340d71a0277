// `mochi-desktop`: the desktop role, exec'd by `mochi` with its own path as argument 1.
#include "app/startup/desktop_app.h"
#include "platform/executable.h"

#include <string>
#include <sys/prctl.h>

namespace {

// Started by hand: `mochi` is expected beside us.
std::string sibling_mochi() {
    auto self = mochi::running_executable_path();
    if (!self) return "mochi";
    return self->substr(0, self->rfind('/') + 1) + "mochi";
}

} // namespace

int main(int argc, char** argv) {
    ::prctl(PR_SET_NAME, "main", 0, 0, 0);
    return mochi::run_desktop(argc > 1 && argv[1][0] != '\0' ? argv[1] : sibling_mochi());
}
