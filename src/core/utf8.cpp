#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace mochi {

bool is_valid_utf8(std::string_view text) {
    return is_valid_utf8_with<Utf8Check>(text);
}

bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

std::uint32_t lead_bits(unsigned char lead) {
    return lead < 0x80 ? lead : lead < 0xE0 ? lead & 0x1F : lead < 0xF0 ? lead & 0x0F : lead & 0x07;
}

} // namespace

std::uint32_t next_char(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = lead_bits(lead);
    for (std::size_t i = 1; i < len && at + i < text.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += len;
    return code;
}

std::uint32_t previous_char(std::string_view text, std::size_t& end) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    std::size_t at = start;
    std::uint32_t code = next_char(text, at);
    end = start;
    return code;
}

bool has_visible_char(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size())
        if (!is_white_space(next_char(text, at))) return true;
    return false;
}

} // namespace mochi

namespace mochi {

std::string shorten_text(std::string_view text, std::size_t max_chars, std::size_t max_lines) {
    static constexpr std::string_view kEllipsis = "\u2026";
    if (max_chars == 0 || max_lines == 0) return {};
    std::size_t chars = 0;
    std::size_t lines = 1;
    // `keep` trails one character behind, so that a cut leaves room for the ellipsis.
    std::size_t keep = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte & 0xC0) == 0x80) continue; // inside a character
        const bool too_many_lines = byte == '\n' && ++lines > max_lines;
        if (too_many_lines && chars < max_chars)
            return std::string(text.substr(0, at)) + std::string(kEllipsis);
        if (too_many_lines || ++chars > max_chars)
            return std::string(text.substr(0, keep)) + std::string(kEllipsis);
        keep = at;
    }
    return std::string(text);
}

} // namespace mochi
