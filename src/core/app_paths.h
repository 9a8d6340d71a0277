// Where the user's files are: the home folder and the application data folder.
#pragma once

#include <string>
#include <string_view>

namespace mochi {

inline constexpr std::string_view kAppId = "com.lanternmill.mochi";

// `HOME` when set and non-empty, else the account entry's home folder, else the empty text
// (paths built on it are then relative to the current directory).
std::string home_folder();

// `$XDG_DATA_HOME/com.lanternmill.mochi`, with XDG_DATA_HOME defaulting to `<home>/.local/share`.
// A relative XDG_DATA_HOME is ignored, as the base directory rules ask.
std::string app_data_folder();

// A file inside the application data folder, e.g. "hook-port" or "prefs.json".
std::string app_data_file(std::string_view name);

// Joins two path pieces with exactly one slash; an empty base gives the bare name.
std::string join_path(std::string_view base, std::string_view name);

} // namespace mochi
