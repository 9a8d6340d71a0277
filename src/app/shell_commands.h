// The host commands that belong to the shell itself: platform name, key permission, quit and the
// two companion windows. Other subsystems add theirs to the same dispatcher.
#pragma once

#include "app/companion_windows.h"
#include "app/dispatcher.h"
#include "platform/window_shell.h"

#include <functional>

namespace mochi {

struct ShellCommandDeps {
    WindowShell& shell;
    CompanionWindows& companions;
    std::function<bool()> key_events_available;
};

void add_shell_commands(Dispatcher& dispatcher, ShellCommandDeps deps);

} // namespace mochi
