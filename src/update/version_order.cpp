#include "update/version_order.h"

#include <algorithm>

namespace mochi {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<unsigned long> number(std::string_view s) {
    if (!all_digits(s) || s.size() > 9) return std::nullopt;
    return std::stoul(std::string(s));
}

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = s.find(separator);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

int compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_number = all_digits(a), b_number = all_digits(b);
    if (a_number && b_number) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    if (a_number != b_number) return a_number ? -1 : 1; // numbers sort before words
    return a.compare(b);
}

} // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
    text = text.substr(0, text.find('+'));
    const auto dash = text.find('-');
    const auto core = split(text.substr(0, dash), '.');
    if (core.size() != 3) return std::nullopt;
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    ReleaseVersion version{*major, *minor, *patch, {}};
    if (dash != std::string_view::npos) {
        for (auto part : split(text.substr(dash + 1), '.')) {
            if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-';
                }))
                return std::nullopt;
            version.pre_release.emplace_back(part);
        }
    }
    return version;
}

int compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    if (a.pre_release.empty() && b.pre_release.empty()) return 0;
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
    for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i)
        if (int c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c < 0 ? -1 : 1;
    if (a.pre_release.size() == b.pre_release.size()) return 0;
    return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

bool is_newer_version(std::string_view candidate, std::string_view running) {
    auto a = parse_release_version(candidate);
    auto b = parse_release_version(running);
    return a && b && compare_versions(*a, *b) > 0;
}

} // namespace mochi
