#include "hook/event_rules.h"

#include "core/utf8.h"
#include "hook/json_scan.h"

#include <array>
#include <cstdint>

namespace mochi {

namespace {

constexpr std::array<std::string_view, 7> kMemberNames = {"session_id",     "cwd",   "last_assistant_message",
                                                          "error_type",     "error", "notification_type",
                                                          "transcript_path"};

HookPayload payload_from(std::optional<ScannedObject> scanned) {
    HookPayload payload;
    if (!scanned) return payload;
    auto& s = scanned->strings;
    payload.session_id = std::move(s[0]);
    payload.cwd = std::move(s[1]);
    payload.last_assistant_message = std::move(s[2]);
    payload.error_type = std::move(s[3]);
    payload.error = std::move(s[4]);
    payload.notification_type = std::move(s[5]);
    payload.transcript_path = std::move(s[6]);
    return payload;
}

} // namespace

HookPayload parse_payload(std::string_view text) {
    return payload_from(scan_object(text, kMemberNames));
}

HookPayload parse_payload_stream(const JsonRefill& refill) {
    return payload_from(scan_object_stream({}, &refill, kMemberNames));
}

std::optional<std::string_view> event_signal(std::string_view event, const HookPayload& payload) {
    if (event == "start") return "start";
    if (event == "stop") {
        const auto& message = payload.last_assistant_message;
        return message && ends_in_question(*message) ? "ask" : "done";
    }
    if (event == "error") return "error";
    if (event == "notify") {
        if (!payload.notification_type) return std::nullopt;
        const std::string& kind = *payload.notification_type;
        if (kind == "permission_prompt") return "permission";
        if (kind == "agent_needs_input") return "ask";
        if (kind == "elicitation_dialog" || kind == "elicitation_url_dialog") return "choose";
        return std::nullopt;
    }
    if (event == "interrupt") return "stopped";
    if (event == "permission") return "permission";
    return std::nullopt;
}

bool ends_in_question(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::uint32_t c = previous_char(text, end);
        if (is_white_space(c)) continue;
        switch (c) {
        case '"':
        case '\'':
        case ')':
        case '*':
        case '_':
        case '`':
            continue;
        default:
            return c == '?' || c == 0xFF1F;
        }
    }
    return false;
}

std::optional<std::string> project_name(std::string_view cwd) {
    std::string_view last;
    std::size_t pos = 0;
    while (pos <= cwd.size()) {
        std::size_t slash = cwd.find('/', pos);
        if (slash == std::string_view::npos) slash = cwd.size();
        std::string_view part = cwd.substr(pos, slash - pos);
        if (!part.empty() && part != ".") last = part;
        pos = slash + 1;
    }
    if (last.empty() || last == "..") return std::nullopt;
    return std::string(last);
}

std::string session_key(const HookPayload& payload) {
    if (payload.session_id && !payload.session_id->empty()) return *payload.session_id;
    if (payload.cwd) return *payload.cwd;
    return {};
}

std::optional<std::string> error_detail(const HookPayload& payload) {
    if (payload.error_type) return payload.error_type;
    return payload.error;
}

} // namespace mochi
