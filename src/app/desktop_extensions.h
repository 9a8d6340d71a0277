// Where the other desktop subsystems join the shell. The shell calls `commands` while it installs
// the command handler, and `setup_steps` in the set-up step after the pet panel is made and
// before the cursor watcher starts, in list order. Each step swallows its own failures.
#pragma once

#include "app/dispatcher.h"
#include "app/host_events.h"
#include "platform/window_shell.h"

#include <functional>
#include <string>
#include <vector>

namespace mochi {

struct DesktopContext {
    Dispatcher& dispatcher;
    HostEvents& events; // raises host events to the pet page from any thread
    WindowShell& shell;
    std::string mochi_path; // the `mochi` executable: hook commands and restarts name it
};

struct DesktopExtensions {
    std::vector<std::function<void(DesktopContext&)>> commands;
    std::vector<std::function<void(DesktopContext&)>> setup_steps;
};

// Defined in desktop_extensions.cpp: the one list that wires the hook receiver, the agents' hook
// refresh and the probe, key, debug and agent commands into the application.
DesktopExtensions desktop_extensions();

} // namespace mochi
