// Where the running executable lives.
#pragma once

#include <optional>
#include <string>

namespace mochi {

// The absolute path of the running executable, or nothing when the system cannot tell (or the
// path does not fit in PATH_MAX).
std::optional<std::string> running_executable_path();

} // namespace mochi
