#include "platform/executable.h"

#include <climits>
#include <unistd.h>

namespace mochi {

std::optional<std::string> running_executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink truncates silently: a result that fills the buffer may be cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace mochi
