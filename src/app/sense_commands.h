// The page commands that read the user's session: the probes, the key monitor and debug output.
#pragma once

#include "app/dispatcher.h"
#include "platform/key_monitor.h"
#include "platform/probes.h"

#include <optional>
#include <string>

namespace mochi {

struct Senses {
    Probes& probes;
    KeyMonitor& keys;
    // For `app_replaceable`; nothing when the system cannot tell.
    std::optional<std::string> executable_path;
};

// Registers idle_seconds, fullscreen_active, screen_off, front_windows, app_replaceable,
// start_keys, stop_keys, debug_enabled and debug_write. `senses` must outlive the dispatcher.
void register_sense_commands(Dispatcher& dispatcher, Senses& senses);

// `front_windows`' result: an array (never null) of {x, y, w, h} objects in that key order.
Json window_rects_json(const std::vector<WindowRect>& rects);

} // namespace mochi
