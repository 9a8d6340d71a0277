// The desktop role: builds the application and runs its event loop.
#pragma once

#include <string>

namespace mochi {

// `mochi_path` names the `mochi` executable that started us (for hooks and restarts).
int run_desktop(std::string mochi_path);

} // namespace mochi
