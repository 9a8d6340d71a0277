// Unguessable tokens for the page channel and the hook port.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <string>

namespace mochi {

// `bytes` bytes from the system's random source as lower-case hex (2 * `bytes` characters).
Result<std::string> random_token(std::size_t bytes);

} // namespace mochi
