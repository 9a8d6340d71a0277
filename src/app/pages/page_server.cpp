#include "app/pages/page_server.h"

#include "app/pages/app_config.h"

#include <algorithm>
#include <brotli/decode.h>

namespace mochi {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

PageServer::PageServer(std::span<const EmbeddedFile> files) : m_files(files) {}

tl::expected<std::string, PageError> PageServer::request_path(std::string_view uri) {
    const std::string prefix = std::string(kPageOrigin);
    if (uri.substr(0, prefix.size()) != prefix) return tl::unexpected(PageError::NotFound);
    std::string_view rest = uri.substr(prefix.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.empty() && rest.front() != '/') return tl::unexpected(PageError::NotFound); // another host
    if (rest.empty() || rest == "/") return std::string("/index.html");

    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            int high = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
            int low = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
            if (high < 0 || low < 0) return tl::unexpected(PageError::Refused);
            c = static_cast<char>(high * 16 + low);
            // Encoded path syntax is how traversal hides from a plain check.
            if (c == '.' || c == '/' || c == '\\' || c == '\0') return tl::unexpected(PageError::Refused);
            i += 2;
        } else if (c == '\\' || c == '\0') {
            return tl::unexpected(PageError::Refused);
        }
        path.push_back(c);
    }
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment(path.data() + start, end - start);
        if (segment == ".." || segment == "." || (segment.empty() && end < path.size()))
            return tl::unexpected(PageError::Refused);
        start = end + 1;
    }
    return path;
}

std::string_view PageServer::content_type(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".wav", "audio/wav"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    };
    for (const auto& [extension, type] : kTypes)
        if (path.size() > extension.size() && path.substr(path.size() - extension.size()) == extension)
            return type;
    return "application/octet-stream";
}

tl::expected<ServedFile, PageError> PageServer::serve(std::string_view uri) const {
    auto path = request_path(uri);
    if (!path) return tl::unexpected(path.error());
    auto found =
        std::lower_bound(m_files.begin(), m_files.end(), *path,
                         [](const EmbeddedFile& file, const std::string& p) { return file.path < p; });
    if (found == m_files.end() || found->path != *path) return tl::unexpected(PageError::NotFound);
    auto body = brotli_decompress(found->data, found->compressed_size, found->size);
    if (!body) return tl::unexpected(PageError::NotFound);
    return ServedFile{std::string(content_type(*path)), std::move(*body)};
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected) {
    std::string out(expected, '\0');
    std::size_t out_size = expected;
    if (expected == 0) return out;
    if (BrotliDecoderDecompress(size, data, &out_size, reinterpret_cast<std::uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        out_size != expected)
        return failure("embedded page file is damaged");
    return out;
}

} // namespace mochi
