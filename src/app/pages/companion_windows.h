// The play and settings windows: at most one of each, opened on demand and raised when open.
#pragma once

#include "core/result.h"
#include "platform/window_shell.h"

#include <string>
#include <string_view>

namespace mochi {

// Keeps ASCII letters and digits only, so the name is safe both in an address and inside the
// tab script's string.
std::string clean_tab_name(std::string_view tab);

class CompanionWindows {
  public:
    explicit CompanionWindows(WindowShell& shell) : m_shell(shell) {}

    Result<void> open_play(std::string_view tab);
    Result<void> open_settings();

  private:
    WindowShell& m_shell;
};

} // namespace mochi
