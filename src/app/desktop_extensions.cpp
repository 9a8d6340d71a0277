#include "app/desktop_extensions.h"

namespace mochi {

DesktopExtensions desktop_extensions() {
    DesktopExtensions extensions;
    // commands: e.g. [](DesktopContext& c) { add_probe_commands(c.dispatcher); }
    // setup_steps, in this order: start the hook receiver (fresh `hook-port` file), then refresh
    // the linked agents' hook commands with c.mochi_path.
    return extensions;
}

} // namespace mochi
