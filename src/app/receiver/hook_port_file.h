// Writing the `hook-port` file that relays read: "<port> <token>\n", owner-only from creation.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>

namespace mochi {

// Replaces the file at `path` whole (mode 600 from its first byte; a link planted at `path` is
// replaced rather than followed). Creates the folder first.
Result<void> write_hook_port_file(const std::string& path, std::uint16_t port, const std::string& token);

} // namespace mochi
