// minisign signatures, verified with libsodium. Only the prehashed form ("ED": Ed25519 over the
// BLAKE2b-512 of the file) is accepted, with the configured key id, and the global signature over
// the signature and its trusted comment must hold too: an edited trusted comment fails.
#pragma once

#include "core/result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mochi {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

// `text` is the Base64 of a whole minisign public-key file (its comment line and its key line),
// the form the build settings hold.
Result<MinisignKey> parse_minisign_key(std::string_view text);

// The BLAKE2b-512 of a file, read in pieces.
Result<std::array<std::uint8_t, 64>> hash_file(const std::string& path);

// Checks `signature_file` (the text of a .minisig file) against the hash of the signed file;
// yields the trusted comment.
Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_file,
                                    const std::array<std::uint8_t, 64>& file_hash);

// Decodes standard Base64 (with padding); fails on anything else.
Result<std::string> decode_base64(std::string_view text);

} // namespace mochi
