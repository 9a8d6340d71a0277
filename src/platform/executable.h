// Where the running executable lives.
#pragma once

#include <optional>
#include <string>

namespace mochi {

// The absolute path of the running executable, or nothing when the system cannot tell.
std::optional<std::string> running_executable_path();

} // namespace mochi
