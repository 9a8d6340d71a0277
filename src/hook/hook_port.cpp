#include "hook/hook_port.h"

#include "core/app_paths.h"
#include "core/file_io.h"
#include "core/utf8.h"

#include <vector>

namespace mochi {
namespace {

// Tokens separated by Unicode white space; the text is valid UTF-8.
std::vector<std::string_view> first_tokens(std::string_view text, std::size_t count) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0, start = 0;
    bool in_token = false;
    while (at < text.size() && tokens.size() < count) {
        std::size_t here = at;
        bool space = is_white_space(next_char(text, at));
        if (!space && !in_token) start = here;
        if (space && in_token) tokens.push_back(text.substr(start, here - start));
        in_token = !space;
    }
    if (in_token && tokens.size() < count) tokens.push_back(text.substr(start));
    return tokens;
}

} // namespace

std::optional<HookPort> parse_hook_port(std::string_view text) {
    auto tokens = first_tokens(text, 2);
    if (tokens.size() < 2) return std::nullopt;
    std::string_view digits = tokens[0];
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    unsigned long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return HookPort{static_cast<std::uint16_t>(value), std::string(tokens[1])};
}

std::optional<HookPort> read_hook_port() {
    auto text = read_file(app_data_file("hook-port"));
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return parse_hook_port(*text);
}

} // namespace mochi
