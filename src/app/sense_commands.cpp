#include "app/sense_commands.h"

#include "app/app_replaceable.h"
#include "app/debug_output.h"

#include <unistd.h>

namespace mochi {

Json window_rects_json(const std::vector<WindowRect>& rects) {
    Json out = Json::array();
    for (const auto& rect : rects)
        out.push_back(Json{{"x", rect.x}, {"y", rect.y}, {"w", rect.w}, {"h", rect.h}});
    return out;
}

void register_sense_commands(Dispatcher& dispatcher, Senses& senses) {
    using Args = Dispatcher::Args;
    dispatcher.add("idle_seconds", {},
                   [&senses](const Args&) -> CommandResult { return Json(senses.probes.idle_seconds()); });
    dispatcher.add("fullscreen_active", {}, [&senses](const Args&) -> CommandResult {
        return Json(senses.probes.fullscreen_active());
    });
    dispatcher.add("screen_off", {},
                   [&senses](const Args&) -> CommandResult { return Json(senses.probes.screen_off()); });
    dispatcher.add("front_windows", {}, [&senses](const Args&) -> CommandResult {
        return window_rects_json(senses.probes.front_windows());
    });
    dispatcher.add("app_replaceable", {}, [&senses](const Args&) -> CommandResult {
        return Json(app_replaceable(senses.executable_path, static_cast<long>(::getpid())));
    });
    dispatcher.add("start_keys", {},
                   [&senses](const Args&) -> CommandResult { return Json(senses.keys.start()); });
    dispatcher.add("stop_keys", {}, [&senses](const Args&) -> CommandResult {
        senses.keys.stop();
        return Json(nullptr);
    });
    dispatcher.add("debug_enabled", {}, [](const Args&) -> CommandResult { return Json(debug_enabled()); });
    dispatcher.add("debug_write", {"name", "data"}, [](const Args& args) -> CommandResult {
        debug_write(args[0], args[1]);
        return Json(nullptr);
    });
}

} // namespace mochi
