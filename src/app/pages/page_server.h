// Answers page requests from a fixed table of embedded files; nothing else is ever served.
#pragma once

#include "app/pages/embedded_pages.h"
#include "core/result.h"

#include <span>
#include <string>
#include <string_view>

namespace mochi {

struct ServedFile {
    std::string content_type;
    std::string body;
};

enum class PageError { NotFound, Refused };

class PageServer {
  public:
    explicit PageServer(std::span<const EmbeddedFile> files);

    // `uri` is the whole request address, e.g. "mochi://localhost/index.html?x=1". Only the page
    // host is answered; `..`, percent-encoded dots, slashes and backslashes, raw backslashes and
    // NUL are refused before any lookup.
    tl::expected<ServedFile, PageError> serve(std::string_view uri) const;

    // The table path a request address names, or the refusal.
    static tl::expected<std::string, PageError> request_path(std::string_view uri);
    static std::string_view content_type(std::string_view path);

  private:
    std::span<const EmbeddedFile> m_files;
};

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected);

} // namespace mochi
