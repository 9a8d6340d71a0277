#include "platform/linux/xdg_autostart.h"

#include "core/app_paths.h"
#include "core/file_io.h"
#include "core/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace mochi {

namespace {

// One key's value in the [Desktop Entry] group, raw (escapes kept), or nothing.
std::optional<std::string> entry_value(std::string_view text, std::string_view key) {
    bool in_group = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with('[')) {
            in_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_group || !line.starts_with(key)) continue;
        std::string_view rest = line.substr(key.size());
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        if (!rest.starts_with('=')) continue;
        rest.remove_prefix(1);
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::nullopt;
}

// Inside a quoted Exec argument `"`, `` ` ``, `$` and `\` take a backslash; then the string
// escape rule doubles every backslash again, and `%` is written `%%`.
std::string quote_exec_argument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string autostart_entry_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base =
        config && config[0] == '/' ? std::string(config) : join_path(home_folder(), ".config");
    return join_path(join_path(base, "autostart"), std::string(kAppId) + ".desktop");
}

Result<std::string> autostart_entry_text(std::string_view executable) {
    if (!executable.starts_with('/') || !is_valid_utf8(executable))
        return failure("자동 시작 항목에 쓸 수 없는 경로: " + std::string(executable));
    for (char c : executable)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return failure("자동 시작 항목에 쓸 수 없는 경로: " + std::string(executable));
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=모찌\n"
           "Name[en]=Mochi\n"
           "Comment=화면 한쪽에 사는 데스크톱 펫\n"
           "Exec=" +
           quote_exec_argument(executable) +
           "\n"
           "Icon=com.lanternmill.mochi\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> exec_program(std::string_view value) {
    // The string escapes first (\\ \s \n \t \r), then the Exec quoting.
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    std::string program;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '"') {
        for (i = 1; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            program += text[i];
        }
        if (i == text.size()) return std::nullopt; // no closing quote
    } else {
        for (; i < text.size() && text[i] != ' ' && text[i] != '\t'; ++i)
            program += text[i];
    }
    std::string unescaped; // %% is a literal %
    for (std::size_t j = 0; j < program.size(); ++j) {
        unescaped += program[j];
        if (program[j] == '%' && j + 1 < program.size() && program[j + 1] == '%') ++j;
    }
    if (unescaped.empty()) return std::nullopt;
    return unescaped;
}

Result<bool> XdgAutostart::is_enabled() {
    auto text = read_file(m_path);
    if (!text) {
        if (::access(m_path.c_str(), F_OK) != 0 && errno == ENOENT) return false;
        return failure(m_path + ": " + text.error());
    }
    // A desktop's own switch may have turned the entry off without removing it.
    return entry_value(*text, "Hidden") != "true" &&
           entry_value(*text, "X-GNOME-Autostart-enabled") != "false";
}

Result<void> XdgAutostart::enable() {
    auto text = autostart_entry_text(m_executable);
    if (!text) return failure(text.error());
    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    if (auto made = make_folders(folder); !made) return failure(folder + ": " + made.error());
    if (auto written = write_file_whole(m_path, *text, 0644); !written)
        return failure(m_path + ": " + written.error());
    return {};
}

Result<void> XdgAutostart::disable() {
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        return failure(m_path + ": " + system_error_text(errno));
    return {};
}

Result<bool> XdgAutostart::refresh() {
    auto enabled = is_enabled();
    if (!enabled) return failure(enabled.error());
    if (!*enabled) return false;
    auto text = read_file(m_path);
    if (!text) return failure(m_path + ": " + text.error());
    const auto exec = entry_value(*text, "Exec");
    if (exec && exec_program(*exec) == m_executable) return false;
    if (auto written = enable(); !written) return failure(written.error());
    return true;
}

std::unique_ptr<Autostart> make_autostart(std::string executable) {
    return std::make_unique<XdgAutostart>(std::move(executable), autostart_entry_path());
}

} // namespace mochi
