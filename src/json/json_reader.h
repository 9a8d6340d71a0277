// Reads a whole JSON text into a `JsonValue`, keeping key order, duplicate keys and number text.
#pragma once

#include "core/result.h"

#include "json/json_value.h"
#include <cstddef>
#include <string_view>

namespace mochi {

// How many arrays and objects may be open at once. Configuration files nest a handful of levels;
// the cap keeps a hostile file from making the rendered text grow with the square of its depth.
inline constexpr std::size_t kMaxJsonNesting = 512;

// Fails with one Korean message that names the byte offset where reading stopped. The reader is
// lenient where that costs nothing: loose numbers and raw control characters in strings pass.
Result<JsonValue> parse_document(std::string_view text);

} // namespace mochi
