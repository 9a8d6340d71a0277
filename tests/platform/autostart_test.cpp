// Start at login as an XDG autostart entry in a temporary config folder: the entry a desktop
// reads (checked by desktop-file-validate), the Exec quoting for awkward paths, and the refresh
// when the program moved.
#include "core/file_io.h"
#include "platform/linux/xdg_autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace mochi {
namespace {

namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mochi-autostart-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { fs::remove_all(home); }

    std::string entry() const { return (home / ".config/autostart/com.lanternmill.mochi.desktop").string(); }
    std::string text() const { return read_file(entry()).value_or(""); }

    fs::path home;
};

TEST_F(AutostartTest, TheEntryLivesInTheConfigFolder) {
    EXPECT_EQ(autostart_entry_path(), entry());
    ::setenv("XDG_CONFIG_HOME", (home / "conf").c_str(), 1);
    EXPECT_EQ(autostart_entry_path(), (home / "conf/autostart/com.lanternmill.mochi.desktop").string());
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1); // ignored, as the base directory rules ask
    EXPECT_EQ(autostart_entry_path(), entry());
}

TEST_F(AutostartTest, EnableWritesAValidEntryNamingTheExecutableAndDisableRemovesIt) {
    XdgAutostart autostart("/home/me/.local/opt/mochi/mochi", entry());
    EXPECT_EQ(*autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable());
    EXPECT_EQ(*autostart.is_enabled(), true);
    EXPECT_NE(text().find("\nExec=\"/home/me/.local/opt/mochi/mochi\"\n"), std::string::npos) << text();
    const std::string validate =
        "desktop-file-validate '" + entry() + "' > '" + (home / "out").string() + "' 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << read_file((home / "out").string()).value_or("");
    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_TRUE(autostart.disable()); // already gone is fine
}

TEST_F(AutostartTest, AwkwardPathsSurviveTheExecQuoting) {
    const char* paths[] = {
        "/opt/my apps/mochi",       "/home/o'neil/mochi",   "/home/me/\"quoted\"/mochi",
        "/home/me/$HOME/`x`/mochi", "/home/me/back\\slash", "/home/me/100%/mochi",
        "/home/사용자/모찌/mochi",  "/a;b|c&d/(e)*?#~<>",
    };
    for (const char* path : paths) {
        XdgAutostart autostart(path, entry());
        ASSERT_TRUE(autostart.enable()) << path;
        const std::string body = text();
        const auto at = body.find("\nExec=") + 6;
        EXPECT_EQ(exec_program(body.substr(at, body.find('\n', at) - at)), path) << body;
        const std::string validate = "desktop-file-validate '" + entry() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(validate.c_str()), 0) << body;
        EXPECT_FALSE(*autostart.refresh()) << path; // it names us already
    }
}

TEST_F(AutostartTest, PathsAnEntryCannotCarryAreRefused) {
    for (const char* path :
         {"mochi", "", "/home/me/line\nbreak/mochi", "/home/me/\x01/mochi", "/home/\xff/mochi"}) {
        XdgAutostart autostart(path, entry());
        EXPECT_FALSE(autostart.enable()) << path;
        EXPECT_FALSE(fs::exists(entry()));
    }
}

TEST_F(AutostartTest, RefreshFollowsAMovedProgramButKeepsAnEntryTheUserTurnedOff) {
    ASSERT_TRUE(XdgAutostart("/old/place/mochi", entry()).enable());
    XdgAutostart moved("/new/place/mochi", entry());
    EXPECT_EQ(*moved.refresh(), true);
    EXPECT_EQ(exec_program("\"/new/place/mochi\""), "/new/place/mochi");
    EXPECT_NE(text().find("Exec=\"/new/place/mochi\""), std::string::npos);
    EXPECT_EQ(*moved.refresh(), false);

    // A desktop's own switch turns an entry off with Hidden=true (or the GNOME key).
    for (const char* off : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=모찌\nExec=/old/place/mochi\n"
                               << off;
        EXPECT_EQ(*moved.is_enabled(), false) << off;
        EXPECT_EQ(*moved.refresh(), false) << off;
        EXPECT_NE(text().find("Exec=/old/place/mochi"), std::string::npos);
    }
    fs::remove(entry());
    EXPECT_EQ(*moved.refresh(), false);
    EXPECT_FALSE(fs::exists(entry()));
}

TEST(ExecProgram, ReadsTheFirstArgumentOfWhatOthersWrite) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/usr/bin/mochi", "/usr/bin/mochi"},
        {"/usr/bin/mochi --flag %U", "/usr/bin/mochi"},
        {"\"/opt/my apps/mochi\" %U", "/opt/my apps/mochi"},
        {"\"/a/\\\\\"b\\\\\"/mochi\"", "/a/\"b\"/mochi"},
        {"\"/unterminated", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [exec, program] : cases)
        EXPECT_EQ(exec_program(exec), program) << exec;
}

} // namespace
} // namespace mochi
