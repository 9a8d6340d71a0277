#include "hook/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace mochi {

void prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd < 0) std::abort();
        // open() takes the lowest free number, which is `fd` itself when the lower ones are open.
        if (null_fd != fd) {
            if (::dup2(null_fd, fd) < 0) std::abort();
            ::close(null_fd);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace mochi
