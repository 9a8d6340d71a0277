// Whether the updater may replace the running application in place: the folder holding the
// application bundle (the nearest ".app" ancestor of the executable) lets this user rename it.
#pragma once

#include <optional>
#include <string>

namespace mochi {

// Outside any ".app" folder, or when the executable's path is unknown, there is nothing to
// protect: true. Otherwise the bundle is briefly renamed to ".mochi-probe-<pid>" and back.
bool app_replaceable(const std::optional<std::string>& executable_path, long process_id);

} // namespace mochi
