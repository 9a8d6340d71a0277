// The page side of the command channel, injected at document start into each window's top
// frame. It defines the frozen `window.__mochi` that pages/shared/host builds on.
#pragma once

#include <string>
#include <string_view>

namespace mochi {

// `token` must be the channel token (hexadecimal); "%LABEL%" is left for the shell to fill.
std::string page_bridge_script(std::string_view token);

} // namespace mochi
