#include "update/release_manifest.h"

#include "update/minisign.h"
#include "update/version_order.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace mochi {

namespace {

std::string string_member(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#';
}

std::string url_file_name(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::optional<std::string> release_file_version(std::string_view file_name, std::string_view platform) {
    constexpr std::string_view prefix = "mochi-";
    std::string suffix = "-";
    suffix.append(platform).append(".tar.gz");
    if (file_name.size() <= prefix.size() + suffix.size() || file_name.rfind(prefix, 0) != 0 ||
        file_name.substr(file_name.size() - suffix.size()) != suffix)
        return std::nullopt;
    std::string version(file_name.substr(prefix.size(), file_name.size() - prefix.size() - suffix.size()));
    if (!parse_release_version(version)) return std::nullopt;
    return version;
}

Result<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return failure("the update manifest is not a JSON object");
    ReleaseManifest manifest;
    manifest.version = string_member(json, "version");
    if (!parse_release_version(manifest.version))
        return failure("the update manifest names no valid version");
    manifest.notes = string_member(json, "notes");
    manifest.date = string_member(json, "pub_date");
    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object() || !platforms->contains(platform) ||
        !(*platforms)[std::string(platform)].is_object())
        return failure("the update manifest offers nothing for " + std::string(platform));
    const auto& entry = (*platforms)[std::string(platform)];
    manifest.url = string_member(entry, "url");
    if (!is_https_url(manifest.url)) return failure("the update's download address is not https");
    // A missing signature is refused when installing, where the user sees why.
    auto signature = decode_base64(string_member(entry, "signature"));
    if (!signature) return failure("the update's signature is not Base64");
    manifest.signature = std::move(*signature);
    return manifest;
}

Result<void> check_trusted_comment(std::string_view comment, std::string_view file_name,
                                   std::string_view version, std::string_view platform) {
    std::optional<std::string_view> named;
    while (!comment.empty()) {
        auto tab = comment.find('\t');
        std::string_view field = comment.substr(0, tab);
        if (field.rfind("file:", 0) == 0) {
            if (named) return failure("the update's trusted comment names more than one file");
            named = field.substr(5);
        }
        if (tab == std::string_view::npos) break;
        comment.remove_prefix(tab + 1);
    }
    if (!named) return failure("the update's trusted comment names no file");
    if (*named != file_name) return failure("the update's signature was made for another file");
    auto signed_version = release_file_version(*named, platform);
    if (!signed_version || *signed_version != version)
        return failure("the update's signature was made for another version");
    return {};
}

} // namespace mochi
