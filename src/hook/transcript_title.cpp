#include "hook/transcript_title.h"

#include "core/utf8.h"
#include "hook/json_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mochi {
namespace {

constexpr std::string_view kCustomToken = "\"custom-title\"";
constexpr std::string_view kAiToken = "\"ai-title\"";

// Random access to the transcript's bytes: a file read with pread, or text in memory.
class Source {
  public:
    virtual ~Source() = default;
    // Up to `size` bytes from `offset`; 0 at the end or on an error.
    virtual std::size_t read_at(std::size_t offset, char* into, std::size_t size) = 0;
};

class TextSource final : public Source {
  public:
    explicit TextSource(std::string_view text) : m_text(text) {}
    std::size_t read_at(std::size_t offset, char* into, std::size_t size) override {
        if (offset >= m_text.size()) return 0;
        std::size_t n = std::min(size, m_text.size() - offset);
        std::memcpy(into, m_text.data() + offset, n);
        return n;
    }

  private:
    std::string_view m_text;
};

class FileSource final : public Source {
  public:
    explicit FileSource(int fd) : m_fd(fd) {}
    std::size_t read_at(std::size_t offset, char* into, std::size_t size) override {
        for (;;) {
            ssize_t n = ::pread(m_fd, into, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

  private:
    int m_fd;
};

// Where lines holding each title token start, oldest first. One pass through a fixed buffer:
// the transcript can be large and is read only once, with the UTF-8 check on the way.
struct TitleLines {
    std::vector<std::size_t> custom, ai;
    bool valid_utf8 = false;
};

// Both tokens end in the same seven bytes; one search for those finds both kinds of line.
void note_matches(std::string_view window, std::size_t window_offset, std::size_t line_start_before,
                  TitleLines& lines) {
    constexpr std::string_view tail = "-title\"";
    std::size_t from = 0;
    while (from + tail.size() <= window.size()) {
        const void* hit = ::memmem(window.data() + from, window.size() - from, tail.data(), tail.size());
        if (!hit) return;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - window.data());
        from = at + 1;
        std::size_t end = at + tail.size();
        std::vector<std::size_t>* starts = nullptr;
        if (end >= kCustomToken.size() &&
            window.substr(end - kCustomToken.size(), kCustomToken.size()) == kCustomToken)
            starts = &lines.custom;
        else if (end >= kAiToken.size() && window.substr(end - kAiToken.size(), kAiToken.size()) == kAiToken)
            starts = &lines.ai;
        if (!starts) continue;
        std::size_t newline = window.rfind('\n', at);
        std::size_t start =
            newline == std::string_view::npos ? line_start_before : window_offset + newline + 1;
        if (starts->empty() || starts->back() != start) starts->push_back(start);
    }
}

TitleLines find_title_lines(Source& source) {
    constexpr std::size_t kKeep = kCustomToken.size() - 1; // a token may straddle two reads
    static char buffer[kKeep + 256 * 1024];
    TitleLines lines;
    Utf8Stream utf8;
    std::size_t kept = 0, offset = 0, line_start = 0;
    for (;;) {
        std::size_t n = source.read_at(offset, buffer + kept, sizeof buffer - kept);
        if (n == 0) break;
        utf8.feed(std::string_view(buffer + kept, n));
        std::string_view window(buffer, kept + n);
        std::size_t window_offset = offset - kept;
        note_matches(window, window_offset, line_start, lines);
        std::size_t newline = window.rfind('\n');
        if (newline != std::string_view::npos) line_start = window_offset + newline + 1;
        offset += n;
        kept = std::min(kKeep, window.size());
        std::memmove(buffer, buffer + window.size() - kept, kept);
    }
    lines.valid_utf8 = utf8.finish();
    return lines;
}

std::string read_line(Source& source, std::size_t start) {
    std::string line;
    char piece[4096];
    for (;;) {
        std::size_t n = source.read_at(start + line.size(), piece, sizeof piece);
        if (n == 0) break;
        const char* newline = static_cast<const char*>(std::memchr(piece, '\n', n));
        line.append(piece, newline ? static_cast<std::size_t>(newline - piece) : n);
        if (newline) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The newest candidate line whose object has a string `member` decides: non-blank gives the
// title, blank ends the search with nothing.
std::optional<std::string> newest_member(Source& source, const std::vector<std::size_t>& starts,
                                         std::string_view member) {
    const std::array<std::string_view, 1> wanted = {member};
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        auto scanned = scan_object(read_line(source, *it), wanted);
        if (!scanned || !scanned->strings[0]) continue;
        if (has_visible_char(*scanned->strings[0])) return std::move(scanned->strings[0]);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> title_from(Source& source) {
    TitleLines lines = find_title_lines(source);
    if (!lines.valid_utf8) return std::nullopt;
    if (auto custom = newest_member(source, lines.custom, "customTitle")) return custom;
    return newest_member(source, lines.ai, "aiTitle");
}

} // namespace

std::optional<std::string> title_from_transcript(std::string_view text) {
    TextSource source(text);
    return title_from(source);
}

std::optional<std::string> transcript_title(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> title;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= static_cast<off_t>(kTranscriptLimit)) {
        FileSource source(fd);
        title = title_from(source);
    }
    ::close(fd);
    return title;
}

} // namespace mochi
