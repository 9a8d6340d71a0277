// Unpacks a release tarball into a fresh folder. The tarball's one top folder "mochi/" becomes the
// target folder. Refused: absolute paths, ".." anywhere, entries outside the top folder, links
// that lead out of it, devices, fifos and sockets, and more data than a release can hold.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>

namespace mochi {

struct UnpackLimits {
    std::uint64_t max_bytes = std::uint64_t(512) << 20;
    std::size_t max_entries = 20000;
};

// `target` must not exist yet; on failure it may hold part of the archive (the caller removes it).
Result<void> unpack_release(const std::string& archive_path, const std::string& target,
                            UnpackLimits limits = {});

// Both executables are there as regular, executable files.
Result<void> check_release_folder(const std::string& folder);

} // namespace mochi
