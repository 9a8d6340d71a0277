// The path of the `mochi` executable as the text that goes into hook commands.
#pragma once

#include <string>
#include <string_view>

namespace mochi {

// The running process's own executable (/proc/self/exe); empty when it cannot be read. The
// desktop executable must not use this: its hooks name `mochi`, whose path it is handed.
std::string running_executable_path();

// A path's bytes as UTF-8 text: each invalid sequence becomes U+FFFD.
std::string path_text(std::string_view path);

} // namespace mochi
