#include "platform/linux/shortcut_text.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace mochi {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The GDK key name of `key`, or nothing.
std::string key_name(std::string_view key) {
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return std::string(1, char(std::toupper(static_cast<unsigned char>(key[0]))));
    const std::string k = lower(key);
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f') {
        int n = 0;
        for (char c : k.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return {};
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 24 || k[1] == '0') return {};
        std::string name = "F";
        name += std::to_string(n);
        return name;
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 15> named = {{
        {"space", "space"},
        {"tab", "Tab"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"return", "Return"},
        {"enter", "Return"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"home", "Home"},
        {"end", "End"},
        {"insert", "Insert"},
        {"delete", "Delete"},
        {"pageup", "Page_Up"},
    }};
    if (k == "pagedown") return "Page_Down";
    for (const auto& [from, to] : named)
        if (k == from) return std::string(to);
    return {};
}

} // namespace

Result<std::string> keybinder_keystring(std::string_view accelerator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = accelerator.find('+', start);
        parts.push_back(accelerator.substr(start, plus == std::string_view::npos ? std::string_view::npos
                                                                                 : plus - start));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    const std::string refused = "알 수 없는 단축키: " + std::string(accelerator);
    if (parts.size() < 2) return failure(refused);

    // In the order GTK writes them.
    bool ctrl = false, alt = false, shift = false, super = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string m = lower(parts[i]);
        bool* flag = m == "commandorcontrol" || m == "cmdorctrl" || m == "control" || m == "ctrl" ? &ctrl
                     : m == "alt" || m == "option"                                                ? &alt
                     : m == "shift"                                                               ? &shift
                     : m == "super" || m == "meta" || m == "command" || m == "cmd"                ? &super
                                                                                                  : nullptr;
        if (!flag || *flag) return failure(refused);
        *flag = true;
    }
    const std::string key = key_name(parts.back());
    if (key.empty() || !(ctrl || alt || super)) return failure(refused);
    std::string keystring;
    if (shift) keystring += "<Shift>";
    if (ctrl) keystring += "<Ctrl>";
    if (alt) keystring += "<Alt>";
    if (super) keystring += "<Super>";
    keystring += key;
    return keystring;
}

} // namespace mochi
