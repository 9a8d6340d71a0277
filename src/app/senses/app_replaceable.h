// Whether the updater may replace the running application in place: only a user install folder
// (the marker beside `mochi`) whose parent lets this user rename it.
#pragma once

#include <optional>
#include <string>

namespace mochi {

// False without a known path, without the marker (a package or a build folder: the package
// manager or the user updates those), or when the folder cannot be renamed to
// ".mochi-probe-<pid>" and back.
bool app_replaceable(const std::optional<std::string>& executable_path, long process_id);

} // namespace mochi
