#include "app/receiver/hook_port_file.h"

#include "core/file_io.h"

namespace mochi {

Result<void> write_hook_port_file(const std::string& path, std::uint16_t port, const std::string& token) {
    std::string folder = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    (void)make_folders(folder); // a failure shows up when the file is created
    if (auto written = write_file_whole(path, std::to_string(port) + " " + token + "\n", 0600); !written)
        return failure(path + ": " + written.error());
    return {};
}

} // namespace mochi
