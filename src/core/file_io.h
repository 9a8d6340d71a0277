// Small file helpers: every file is opened, used and closed within one call.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <string>

namespace mochi {

// The whole file; fails with the system's text.
Result<std::string> read_file(const std::string& path);

// Creates a folder and its missing parents (mode 0700 for new ones); an existing folder is fine.
Result<void> make_folders(const std::string& path);

} // namespace mochi
