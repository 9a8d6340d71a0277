// The update manifest at the endpoint, and the checks that tie a signed download to it:
// {"version": "0.9.0", "notes": "...", "pub_date": "<RFC 3339>",
//  "platforms": {"linux-x86_64": {"url": "https://.../mochi-0.9.0-linux-x86_64.tar.gz",
//                                 "signature": "<Base64 of the whole .minisig file>"}}}
#pragma once

#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace mochi {

struct ReleaseManifest {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;       // https only
    std::string signature; // the .minisig file's text, decoded from Base64; empty when missing
};

// `platform` is the key of this build's entry, e.g. "linux-x86_64".
Result<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform);

// "https://" (in any case) followed by a host.
bool is_https_url(std::string_view url);

// The last path segment of a URL, without query or fragment.
std::string url_file_name(std::string_view url);

// "mochi-0.9.0-linux-x86_64.tar.gz" gives "0.9.0"; any other name gives nothing.
std::optional<std::string> release_file_version(std::string_view file_name, std::string_view platform);

// The trusted comment's tab-separated "file:" field must name exactly `file_name`, and the
// version in that name must be `version`: a signature made for another file or release fails.
Result<void> check_trusted_comment(std::string_view comment, std::string_view file_name,
                                   std::string_view version, std::string_view platform);

} // namespace mochi
