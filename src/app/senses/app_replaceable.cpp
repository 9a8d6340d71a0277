#include "app/senses/app_replaceable.h"

#include <cstdio>
#include <string_view>

namespace mochi {

namespace {

// The path without its last component and the separators before it; nothing for "/" or a bare name.
std::optional<std::string> parent_of(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/") return std::nullopt;
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/')
        parent.remove_suffix(1);
    return std::string(parent.empty() ? "/" : parent);
}

bool has_app_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    auto dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "app";
}

} // namespace

bool app_replaceable(const std::optional<std::string>& executable_path, long process_id) {
    if (!executable_path) return true;
    std::optional<std::string> bundle = *executable_path;
    while (bundle && !has_app_extension(*bundle))
        bundle = parent_of(*bundle);
    if (!bundle) return true;
    auto parent = parent_of(*bundle);
    if (!parent) return true;
    std::string probe =
        (*parent == "/" ? std::string() : *parent) + "/.mochi-probe-" + std::to_string(process_id);
    if (std::rename(bundle->c_str(), probe.c_str()) != 0) return false;
    return std::rename(probe.c_str(), bundle->c_str()) == 0;
}

} // namespace mochi
