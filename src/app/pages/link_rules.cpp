#include "app/pages/link_rules.h"

#include "core/utf8.h"

#include <cctype>
#include <optional>
#include <string>

namespace mochi {

namespace {

bool starts_with_scheme(std::string_view uri, std::string_view scheme) {
    if (uri.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    return true;
}

bool has_space_or_control(std::string_view uri) {
    if (!is_valid_utf8(uri)) return true;
    for (std::size_t at = 0; at < uri.size();) {
        const std::uint32_t c = next_char(uri, at);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_white_space(c)) return true;
    }
    return false;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A query member's name with its percent escapes decoded and in lower case; nothing when an
// escape is broken.
std::optional<std::string> member_name(std::string_view member) {
    const std::string_view raw = member.substr(0, member.find('='));
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            if (i + 2 >= raw.size()) return std::nullopt;
            const int high = hex_value(raw[i + 1]), low = hex_value(raw[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return name;
}

bool mail_query_allowed(std::string_view uri) {
    const auto question = uri.find('?');
    if (question == std::string_view::npos) return true;
    std::string_view query = uri.substr(question + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view member = query.substr(0, amp);
        if (!member.empty()) {
            auto name = member_name(member);
            if (!name || (*name != "subject" && *name != "body" && *name != "cc")) return false;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return true;
}

} // namespace

bool link_allowed(std::string_view uri) {
    if (has_space_or_control(uri)) return false;
    if (starts_with_scheme(uri, "mailto:")) return mail_query_allowed(uri);
    for (std::string_view scheme : {"http://", "https://", "tel:"})
        if (starts_with_scheme(uri, scheme)) return true;
    return false;
}

} // namespace mochi
