// The user install folder: the folder of the running `mochi` when it holds the marker file that
// the release tarball carries. Only such a folder is ours to replace; a package install or a
// build folder has no marker.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mochi {

inline constexpr std::string_view kInstallMarker = ".mochi-install";

std::optional<std::string> user_install_folder(std::string_view mochi_path);

// The folder that holds `path` ("/" for a top-level name), or nothing for a bare name.
std::optional<std::string> parent_folder(std::string_view path);

// Renames `folder` to ".mochi-probe-<pid>" beside it and back: whether this user may replace it.
bool folder_renamable(const std::string& folder, long process_id);

} // namespace mochi
