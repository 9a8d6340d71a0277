// Release versions as the update manifest and the trusted comment name them: three dotted numbers
// with an optional pre-release suffix ("0.9.0", "1.0.0-rc.2") and optional build data after "+".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mochi {

struct ReleaseVersion {
    unsigned long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release; // empty for a release
};

std::optional<ReleaseVersion> parse_release_version(std::string_view text);

// Negative, zero or positive as `a` is older than, as old as, or newer than `b` (build data
// after "+" does not count; a pre-release is older than its release).
int compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

// False when either text is not a release version: an unreadable version is never an update.
bool is_newer_version(std::string_view candidate, std::string_view running);

} // namespace mochi
