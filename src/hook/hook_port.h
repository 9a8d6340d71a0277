// The `hook-port` file as the relay reads it: "<port> <token>\n" in the application data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mochi {

struct HookPort {
    std::uint16_t port = 0;
    std::string token;
};

// First token: unsigned decimal port (optional "+", leading zeros allowed, at most 65535);
// second token: the access token. Further tokens are ignored.
std::optional<HookPort> parse_hook_port(std::string_view text);

std::optional<HookPort> read_hook_port();

} // namespace mochi
