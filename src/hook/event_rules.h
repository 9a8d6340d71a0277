// How one hook payload becomes the parts of a HookMessage.
#pragma once

#include "hook/json_scan.h"

#include <optional>
#include <string>
#include <string_view>

namespace mochi {

// Members of the payload that the relay reads; each is absent unless it was a JSON string.
struct HookPayload {
    std::optional<std::string> session_id;
    std::optional<std::string> cwd;
    std::optional<std::string> last_assistant_message;
    std::optional<std::string> error_type;
    std::optional<std::string> error; // the agents send the StopFailure kind here
    std::optional<std::string> notification_type;
    std::optional<std::string> transcript_path;
};

// Empty for text that is not a JSON object: every member then counts as absent.
HookPayload parse_payload(std::string_view text);

// The same for a payload read in pieces (see scan_object_stream).
HookPayload parse_payload_stream(const JsonRefill& refill);

// The signal for an event word, or nothing when no message is to be sent.
std::optional<std::string_view> event_signal(std::string_view event, const HookPayload& payload);

// True when the text's last meaningful character is "?" or "？", looking through white space,
// quotes, parentheses and Markdown marks.
bool ends_in_question(std::string_view text);

// The last component of a folder path, or nothing for "", "/", "." or a path ending in "..".
std::optional<std::string> project_name(std::string_view cwd);

std::string session_key(const HookPayload& payload);

// `error_type` when it is a string, else `error` when it is a string.
std::optional<std::string> error_detail(const HookPayload& payload);

} // namespace mochi
