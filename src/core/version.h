// The application's version, as the build (or a release stamp) set it.
#pragma once

#include <string_view>

namespace mochi {

// "0.8.0" for this release line; the updater compares newer releases against it.
std::string_view app_version();

} // namespace mochi
