#include "hook/hook_port.h"

#include "core/app_paths.h"
#include "core/file_io.h"
#include "core/utf8.h"

#include <vector>

namespace mochi {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> first_tokens(std::string_view text, std::size_t count) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (tokens.size() < count) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        if (i >= text.size()) break;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i]))
            ++i;
        tokens.push_back(text.substr(start, i - start));
    }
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
