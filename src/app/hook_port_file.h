// Writing the `hook-port` file that relays read: "<port> <token>\n", owner-only from creation.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>

namespace mochi {

// 16 lower-case hexadecimal digits of a fresh 64-bit value from the system's secure source.
Result<std::string> make_access_token();

// Replaces the file at `path` through a temporary sibling made with O_EXCL and O_NOFOLLOW and a
// rename: the file is mode 600 from its first byte, and a link planted at `path` is replaced
// rather than followed. Creates the folder first.
Result<void> write_hook_port_file(const std::string& path, std::uint16_t port, const std::string& token);

} // namespace mochi
