#include "update/install_folder.h"

#include <cstdio>
#include <sys/stat.h>

namespace mochi {

std::optional<std::string> parent_folder(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/") return std::nullopt;
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return std::string(parent.empty() ? "/" : parent);
}

std::optional<std::string> user_install_folder(std::string_view mochi_path) {
    auto folder = parent_folder(mochi_path);
    if (!folder || *folder == "/") return std::nullopt;
    struct stat info {};
    const std::string marker = *folder + "/" + std::string(kInstallMarker);
    if (::lstat(marker.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return folder;
}

bool folder_renamable(const std::string& folder, long process_id) {
    auto parent = parent_folder(folder);
    if (!parent) return false;
    const std::string probe =
        (*parent == "/" ? std::string() : *parent) + "/.mochi-probe-" + std::to_string(process_id);
    if (std::rename(folder.c_str(), probe.c_str()) != 0) return false;
    return std::rename(probe.c_str(), folder.c_str()) == 0;
}

} // namespace mochi
