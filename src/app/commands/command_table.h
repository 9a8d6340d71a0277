// Every host command a page may call, registered in one list (command_table.cpp) with its
// arguments' decoding beside it. Operations on windows, stores and the like are the page
// facilities' table, not commands.
#pragma once

#include "app/commands/dispatcher.h"
#include "app/pages/companion_windows.h"
#include "platform/key_monitor.h"
#include "platform/probes.h"
#include "platform/window_shell.h"

#include <functional>
#include <string>
#include <vector>

namespace mochi {

// What the commands act on; everything must outlive the dispatcher.
struct HostCommandDeps {
    WindowShell& shell;
    CompanionWindows& companions;
    std::function<bool()> key_events_available;
    Probes& probes;
    KeyMonitor& keys;
    // The `mochi` executable: hook commands name it and `app_replaceable` tests its folder.
    // Empty when unknown.
    std::string mochi_path;
};

void register_host_commands(Dispatcher& dispatcher, HostCommandDeps deps);

// `front_windows`' result: an array (never null) of {x, y, w, h} objects in that key order.
Json window_rects_json(const std::vector<WindowRect>& rects);

} // namespace mochi
