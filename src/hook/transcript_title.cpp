#include "hook/transcript_title.h"

#include "core/utf8.h"
#include "hook/json_scan.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mochi {
namespace {

std::string_view line_around(std::string_view text, std::size_t at, std::size_t& line_start) {
    std::size_t start = text.rfind('\n', at);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line_start = start;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The newest line holding `token` whose JSON object has a string `member`; its value must be
// non-blank to count, but a blank one still ends the search.
std::optional<std::string> newest_member(std::string_view text, std::string_view token, std::string_view member) {
    // memmem runs forward fast; gather the starts of matching lines, then walk them newest first.
    std::vector<std::size_t> hits;
    const char* base = text.data();
    std::size_t from = 0;
    while (from < text.size()) {
        const void* found = ::memmem(base + from, text.size() - from, token.data(), token.size());
        if (!found) break;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
        std::size_t line_start;
        line_around(text, at, line_start);
        if (hits.empty() || hits.back() != line_start) hits.push_back(line_start);
        std::size_t line_end = text.find('\n', at);
        from = line_end == std::string_view::npos ? text.size() : line_end + 1;
    }
    const std::array<std::string_view, 1> wanted = {member};
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        std::size_t ignored;
        std::string_view line = line_around(text, *it, ignored);
        auto scanned = scan_object(line, wanted);
        if (!scanned || !scanned->strings[0]) continue;
        if (has_visible_char(*scanned->strings[0])) return std::move(scanned->strings[0]);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> title_from_transcript(std::string_view text) {
    if (auto custom = newest_member(text, "\"custom-title\"", "customTitle")) return custom;
    return newest_member(text, "\"ai-title\"", "aiTitle");
}

std::optional<std::string> transcript_title(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size > static_cast<off_t>(kTranscriptLimit) || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        return std::nullopt;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return std::nullopt;
    std::string_view text(static_cast<const char*>(map), size);
    std::optional<std::string> title;
    if (is_valid_utf8(text)) title = title_from_transcript(text);
    ::munmap(map, size);
    return title;
}

} // namespace mochi
