#include "platform/random_token.h"

#include <cerrno>
#include <sys/random.h>
#include <vector>

namespace mochi {

Result<std::string> random_token(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        // Blocks only until the pool is first seeded; an interrupted call is simply repeated.
        const ssize_t n = ::getrandom(raw.data() + filled, bytes - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure("random source: " + system_error_text(n < 0 ? errno : EIO));
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes * 2);
    for (unsigned char byte : raw) {
        token.push_back(kHex[byte >> 4]);
        token.push_back(kHex[byte & 15]);
    }
    return token;
}

} // namespace mochi
