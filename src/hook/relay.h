// The hook relay: one agent hook event in, at most one HookMessage line out to the running pet.
// It never blocks the agent for long, never prints and never fails.
#pragma once

#include "hook/hook_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mochi {

inline constexpr std::size_t kStdinLimit = 8u << 20;

struct HookPayload;

// The message for this event without its token, or nothing when the event sends nothing.
std::optional<HookMessage> build_message(std::string_view agent, std::string_view event,
                                         const HookPayload& payload);

// The same from the payload's text; input that is not valid UTF-8 counts as empty.
std::optional<HookMessage> build_message(std::string_view agent, std::string_view event,
                                         std::string_view input);

// Reads at most `limit` bytes of `fd` through one fixed buffer, picking out the payload members as
// they pass; read errors end the input. Input that is not valid UTF-8 gives the empty payload.
HookPayload read_payload(int fd, std::size_t limit);

// Connects to 127.0.0.1:port within 400 ms and writes the line with a 400 ms send time-out.
void send_line(std::uint16_t port, std::string_view line);

void run_relay(std::string_view agent, std::string_view event);

} // namespace mochi
