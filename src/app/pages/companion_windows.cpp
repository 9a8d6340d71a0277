#include "app/pages/companion_windows.h"

#include "app/pages/app_config.h"

namespace mochi {

std::string clean_tab_name(std::string_view tab) {
    std::string out;
    for (char c : tab)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out.push_back(c);
    return out;
}

Result<void> CompanionWindows::open_play(std::string_view tab) {
    const std::string clean = clean_tab_name(tab);
    if (m_shell.has_window(kPlayLabel)) {
        (void)m_shell.run_script(kPlayLabel, "window.mochiTab?.('" + clean + "')");
        (void)m_shell.show(kPlayLabel);
        return m_shell.focus(kPlayLabel);
    }
    if (auto made = m_shell.create_window(play_window_spec(clean)); !made) return made;
    return m_shell.focus(kPlayLabel);
}

Result<void> CompanionWindows::open_settings() {
    if (m_shell.has_window(kSettingsLabel)) {
        (void)m_shell.show(kSettingsLabel);
        return m_shell.focus(kSettingsLabel);
    }
    if (auto made = m_shell.create_window(settings_window_spec()); !made) return made;
    return m_shell.focus(kSettingsLabel);
}

} // namespace mochi
