// The two pieces of JSON text handling that every writer and reader here shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mochi {

// How many arrays and objects may be open at once in any JSON the host reads or writes. Real
// documents nest a handful of levels; the cap keeps hostile input from being copied or rendered
// recursively, and from making indented text grow with the square of its depth.
inline constexpr std::size_t kMaxJsonNesting = 512;

// True when no point of `text` lies inside more than `limit` open arrays and objects. Brackets
// inside strings do not count; the text need not be valid JSON (a parser decides that after).
bool json_nesting_within(std::string_view text, std::size_t limit = kMaxJsonNesting);

// Appends `text` as a JSON string token: quotation mark, backslash and control characters escaped,
// everything else (non-ASCII included) as the UTF-8 it already is.
void append_json_string(std::string& out, std::string_view text);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, std::uint32_t code);

} // namespace mochi
