// The path of the `mochi` executable as the text that goes into hook commands.
#pragma once

#include <string>
#include <string_view>

namespace mochi {

// A path's bytes as UTF-8 text: each invalid sequence becomes U+FFFD.
std::string path_text(std::string_view path);

} // namespace mochi
