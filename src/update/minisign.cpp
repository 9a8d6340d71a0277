#include "update/minisign.h"

#include "core/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <vector>

namespace mochi {

namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

Result<std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return failure("the crypto library did not start");
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (::sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                            text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return failure("not Base64");
    out.resize(length);
    return out;
}

Result<MinisignKey> parse_minisign_key(std::string_view text) {
    auto file = decode_base64(text);
    if (!file) return failure("the update key is not Base64");
    auto lines = lines_of(*file);
    if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0)
        return failure("the update key is not a minisign public key");
    auto key = decode_base64(lines[1]);
    if (!key || key->size() != 42 || key->compare(0, 2, "Ed") != 0)
        return failure("the update key is not a minisign public key");
    MinisignKey out;
    std::memcpy(out.key_id.data(), key->data() + 2, 8);
    std::memcpy(out.public_key.data(), key->data() + 10, 32);
    return out;
}

Result<std::array<std::uint8_t, 64>> hash_file(const std::string& path) {
    if (!sodium_ready()) return failure("the crypto library did not start");
    auto opened = open_for_reading(path, Links::Refuse);
    if (!opened) return failure(std::move(opened.error()));
    const int fd = *opened;
    crypto_generichash_state state;
    ::crypto_generichash_init(&state, nullptr, 0, 64);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int saved = errno;
            ::close(fd);
            return failure(system_error_text(saved));
        }
        if (n == 0) break;
        ::crypto_generichash_update(&state, buffer.data(), std::size_t(n));
    }
    ::close(fd);
    std::array<std::uint8_t, 64> hash{};
    ::crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_file,
                                    const std::array<std::uint8_t, 64>& file_hash) {
    if (!sodium_ready()) return failure("the crypto library did not start");
    auto lines = lines_of(signature_file);
    if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
        lines[2].rfind(kTrustedPrefix, 0) != 0)
        return failure("the update signature is not a minisign signature");
    auto signature = decode_base64(lines[1]);
    if (!signature || signature->size() != 74)
        return failure("the update signature is not a minisign signature");
    if (signature->compare(0, 2, "ED") != 0)
        return failure("the update signature is not of the prehashed kind");
    if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0)
        return failure("the update was signed with another key");
    const auto* sig_bytes = reinterpret_cast<const unsigned char*>(signature->data() + 10);
    if (::crypto_sign_verify_detached(sig_bytes, file_hash.data(), file_hash.size(), key.public_key.data()) !=
        0)
        return failure("the update's signature does not match its contents");

    const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return failure("the update signature is not a minisign signature");
    std::string signed_text(signature->data() + 10, 64);
    signed_text.append(trusted);
    if (::crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                      reinterpret_cast<const unsigned char*>(signed_text.data()),
                                      signed_text.size(), key.public_key.data()) != 0)
        return failure("the update's trusted comment was altered");
    return std::string(trusted);
}

} // namespace mochi
