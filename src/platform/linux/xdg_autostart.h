// Start at login as an XDG autostart entry: "<config>/autostart/com.lanternmill.mochi.desktop",
// whose Exec names `mochi`'s absolute path. Disabling removes the file.
#pragma once

#include "core/result.h"
#include "platform/autostart.h"

#include <optional>
#include <string>
#include <string_view>

namespace mochi {

// `$XDG_CONFIG_HOME/autostart/com.lanternmill.mochi.desktop`, XDG_CONFIG_HOME defaulting to
// `<home>/.config` (a relative value is ignored).
std::string autostart_entry_path();

// The whole entry for `executable`; fails for a path an entry cannot carry (not absolute, not
// UTF-8, or with control characters).
Result<std::string> autostart_entry_text(std::string_view executable);

// The program an entry's Exec value starts (its first argument, unquoted and unescaped), or
// nothing for a value that is not well formed.
std::optional<std::string> exec_program(std::string_view exec_value);

class XdgAutostart final : public Autostart {
  public:
    XdgAutostart(std::string executable, std::string entry_path)
        : m_executable(std::move(executable)), m_path(std::move(entry_path)) {}
    Result<bool> is_enabled() override;
    Result<void> enable() override;
    Result<void> disable() override;
    Result<bool> refresh() override;

  private:
    std::string m_executable;
    std::string m_path;
};

} // namespace mochi
