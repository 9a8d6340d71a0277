#include "platform/folder_exchange.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace mochi {

Result<void> exchange_folders(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        return failure(system_error_text(errno));
    return {};
}

} // namespace mochi
