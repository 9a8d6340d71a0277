#include "app/hook_port_file.h"

#include "core/app_paths.h"
#include "core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {

Result<std::string> make_access_token() {
    unsigned char bytes[8];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("random source: " + system_error_text(errno));
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token.push_back(kHex[byte >> 4]);
        token.push_back(kHex[byte & 15]);
    }
    return token;
}

namespace {

Result<void> write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure(system_error_text(errno));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

Result<void> write_hook_port_file(const std::string& path, std::uint16_t port, const std::string& token) {
    std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    (void)make_folders(folder); // a failure shows up when the file is created

    const std::string temporary = path + ".mochi-tmp-" + std::to_string(::getpid());
    ::unlink(temporary.c_str()); // a leftover of a crashed earlier run with the same id
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure(temporary + ": " + system_error_text(errno));
    // The creation mask may only have narrowed 600; anything else about the mode stays ours.
    (void)::fchmod(fd, 0600);
    auto written = write_all(fd, std::to_string(port) + " " + token + "\n");
    if (::close(fd) != 0 && written) written = failure(system_error_text(errno));
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = failure(path + ": " + system_error_text(errno));
    if (!written) ::unlink(temporary.c_str());
    return written;
}

} // namespace mochi
