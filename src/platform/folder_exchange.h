// Swaps two folders in one step: at no moment is either path missing.
#pragma once

#include "core/result.h"

#include <string>

namespace mochi {

// Both must exist on the same file system.
Result<void> exchange_folders(const std::string& a, const std::string& b);

} // namespace mochi
