// What `mochi --version` and `mochi --help` print.
#pragma once

#include <string>

namespace mochi {

std::string version_text();
std::string usage_text();

} // namespace mochi
