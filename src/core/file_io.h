// Small file helpers: every file is opened, used and closed within one call.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mochi {

// The whole file; fails with the system's text.
Result<std::string> read_file(const std::string& path);

// Creates a folder and its missing parents (mode 0700 for new ones); an existing folder is fine.
Result<void> make_folders(const std::string& path);

// Replaces the file at `path` whole, so a reader sees the old contents or the new, never a part:
// the data goes to a temporary file beside it (`temporary`, or "<path>.tmp-<pid>-<n>" when
// empty), which is flushed to disk and renamed over `path`. Any leftover at the temporary name is
// removed first and the file is created afresh without following a link, so nothing planted there
// redirects the write. With `mode` the file is created 600 and ends with exactly that mode;
// without it, a new file's ordinary mode (666 less the creation mask). The folder must exist. On
// failure the temporary file is gone and `path` is untouched; the message is the system's text.
Result<void> write_file_whole(const std::string& path, std::string_view data, std::optional<unsigned> mode,
                              const std::string& temporary = {});

} // namespace mochi
