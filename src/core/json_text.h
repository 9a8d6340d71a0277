// The two pieces of JSON text handling that every writer and reader here shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mochi {

// Appends `text` as a JSON string token: quotation mark, backslash and control characters escaped,
// everything else (non-ASCII included) as the UTF-8 it already is.
void append_json_string(std::string& out, std::string_view text);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, std::uint32_t code);

} // namespace mochi
