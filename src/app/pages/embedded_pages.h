// The page files, Brotli-compressed into the executable when it is built.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace mochi {

struct EmbeddedFile {
    std::string_view path; // "/index.html", "/assets/pet-….js"
    const unsigned char* data;
    std::size_t compressed_size;
    std::size_t size;
};

// The generated table, sorted by path.
std::span<const EmbeddedFile> embedded_pages();

} // namespace mochi
