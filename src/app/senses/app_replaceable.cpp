#include "app/senses/app_replaceable.h"

#include "update/install_folder.h"

namespace mochi {

bool app_replaceable(const std::optional<std::string>& executable_path, long process_id) {
    if (!executable_path) return false;
    auto folder = user_install_folder(*executable_path);
    return folder && folder_renamable(*folder, process_id);
}

} // namespace mochi
