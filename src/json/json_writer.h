// Writes a `JsonValue` in the common two-space layout, so that a file already in that layout
// comes back byte for byte.
#pragma once

#include "json/json_value.h"
#include <string>
#include <string_view>

namespace mochi {

// The text at indentation level 0, without a final line feed (the caller decides about that).
std::string render_document(const JsonValue& value);

} // namespace mochi
