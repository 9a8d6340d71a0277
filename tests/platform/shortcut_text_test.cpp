#include "platform/linux/shortcut_text.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

TEST(ShortcutText, PageAcceleratorsBecomeKeybinderKeystrings) {
    const std::pair<const char*, const char*> cases[] = {
        {"CommandOrControl+Alt+P", "<Ctrl><Alt>P"},
        {"CommandOrControl+Alt+F", "<Ctrl><Alt>F"},
        {"cmdorctrl+shift+p", "<Shift><Ctrl>P"},
        {"Alt+Ctrl+7", "<Ctrl><Alt>7"},
        {"Super+F12", "<Super>F12"},
        {"Option+Space", "<Alt>space"},
        {"Ctrl+PageDown", "<Ctrl>Page_Down"},
    };
    for (const auto& [accelerator, keystring] : cases) {
        auto got = keybinder_keystring(accelerator);
        ASSERT_TRUE(got) << accelerator << ": " << got.error();
        EXPECT_EQ(*got, keystring) << accelerator;
    }
}

TEST(ShortcutText, RefusesWhatWouldGrabTypingOrMeansNothing) {
    for (const char* accelerator : {"P", "Shift+P", "Ctrl+Ctrl+P", "Ctrl+", "+P", "Ctrl+Alt+PP", "Hyper+P",
                                    "Ctrl+F0", "Ctrl+F25", ""}) {
        auto got = keybinder_keystring(accelerator);
        ASSERT_FALSE(got) << accelerator;
        EXPECT_NE(got.error().find(accelerator), std::string::npos);
    }
}

} // namespace
} // namespace mochi
