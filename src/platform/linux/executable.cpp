#include "platform/executable.h"

#include <climits>
#include <unistd.h>

namespace mochi {

std::optional<std::string> running_executable_path() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace mochi
