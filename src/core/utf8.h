#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mochi {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Validates UTF-8 that arrives in pieces: a character may be split across two pieces.
class Utf8Stream {
  public:
    // False as soon as the bytes so far cannot be UTF-8.
    bool feed(std::string_view piece);
    // True when everything fed was valid and no character is left unfinished.
    bool finish() const { return m_ok && m_carry_size == 0; }

  private:
    unsigned char m_carry[4] = {};
    std::size_t m_carry_size = 0;
    bool m_ok = true;
};

// Unicode White_Space.
bool is_white_space(std::uint32_t code);

// The character starting at `at` in valid UTF-8 text; `at` moves past it.
std::uint32_t next_char(std::string_view text, std::size_t& at);

// The character ending just before `end` in valid UTF-8 text; `end` moves to its start.
std::uint32_t previous_char(std::string_view text, std::size_t& end);

// True when the text holds a character that is not Unicode white space.
bool has_visible_char(std::string_view text);

} // namespace mochi

namespace mochi {

// `text` cut to at most `max_chars` characters and `max_lines` lines, the ellipsis "…" that marks
// a cut counting as one character. Cuts fall between characters, never inside one.
std::string shorten_text(std::string_view text, std::size_t max_chars, std::size_t max_lines);

} // namespace mochi
