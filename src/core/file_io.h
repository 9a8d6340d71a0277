// Small file helpers: every file is opened, used and closed within one call.
#pragma once

#include "core/result.h"

#include <cstddef>
#include <limits>
#include <string>

namespace mochi {

// Whether a symbolic link at the path itself may be followed. Files the application owns refuse
// links (a link planted there must not redirect anything); files of other programs follow them.
enum class Links { Follow, Refuse };

inline constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

// Opens a regular file for reading without ever waiting: a named pipe, a device or a socket at
// the path is refused at once instead of blocking the caller in open() or read(). The failure is
// the system's text, or "일반 파일이 아니다" for something that is neither a file nor a folder.
// The descriptor is close-on-exec; the caller closes it.
Result<int> open_for_reading(const std::string& path, Links links = Links::Follow);

// The whole regular file, opened as above; a file larger than `max_bytes` fails with the system's
// "File too large" rather than filling memory.
Result<std::string> read_file(const std::string& path, Links links = Links::Follow,
                              std::size_t max_bytes = kNoSizeLimit);

// Creates a folder and its missing parents (mode 0700 for new ones); an existing folder is fine.
Result<void> make_folders(const std::string& path);

} // namespace mochi
