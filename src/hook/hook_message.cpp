#include "hook/hook_message.h"

namespace mochi {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

namespace {

void append_member(std::string& out, std::string_view name, const std::optional<std::string>& value) {
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, name);
    out.push_back(':');
    if (value)
        append_json_string(out, *value);
    else
        out += "null";
}

} // namespace

std::string wire_line(const HookMessage& m) {
    std::string out = "{";
    out.reserve(128 + m.agent.size() + m.session.size() + m.token.size() + (m.title ? m.title->size() : 0) +
                (m.detail ? m.detail->size() : 0) + (m.project ? m.project->size() : 0));
    append_member(out, "agent", m.agent);
    append_member(out, "detail", m.detail);
    append_member(out, "project", m.project);
    append_member(out, "session", m.session);
    append_member(out, "signal", m.signal);
    append_member(out, "title", m.title);
    append_member(out, "token", m.token);
    out += "}\n";
    return out;
}

} // namespace mochi
