#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace mochi {

bool is_valid_utf8(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Most input (JSON payloads, transcripts) is ASCII: check 32 bytes at a time.
        while (end - p >= 32) {
            std::uint64_t w[4];
            std::memcpy(w, p, 32);
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
            p += 32;
        }
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if (chunk & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F; // no UTF-16 surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t i = 2; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += len;
    }
    return true;
}

namespace {

// Length a lead byte announces; 1 for bytes that cannot start a sequence (validation refuses those).
std::size_t sequence_length(unsigned char lead) {
    return lead >= 0xF0 && lead <= 0xF4   ? 4
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xC2 && lead <= 0xDF ? 2
                                          : 1;
}

// Bytes at the end of `piece` that start a character the piece does not finish.
std::size_t unfinished_tail(std::string_view piece) {
    for (std::size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
        auto c = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        return sequence_length(c) > back ? back : 0;
    }
    return 0;
}

} // namespace

bool Utf8Stream::feed(std::string_view piece) {
    if (!m_ok) return false;
    if (m_carry_size > 0) {
        std::size_t need = sequence_length(m_carry[0]) - m_carry_size;
        std::size_t take = std::min(need, piece.size());
        std::memcpy(m_carry + m_carry_size, piece.data(), take);
        m_carry_size += take;
        piece.remove_prefix(take);
        if (take < need) return true;
        m_ok = is_valid_utf8(std::string_view(reinterpret_cast<const char*>(m_carry), m_carry_size));
        m_carry_size = 0;
        if (!m_ok) return false;
    }
    std::size_t tail = unfinished_tail(piece);
    m_ok = is_valid_utf8(piece.substr(0, piece.size() - tail));
    std::memcpy(m_carry, piece.data() + piece.size() - tail, tail);
    m_carry_size = tail;
    return m_ok;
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
