#include "app/app_config.h"
#include "app/companion_windows.h"
#include "app/shell_commands.h"
#include "platform/fake/fake_window_shell.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

TEST(CleanTabName, KeepsOnlyAsciiLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"dice", "dice"}, {"Ladder2", "Ladder2"},  {"d'); alert(1); ('", "dalert1"},
        {"주사위", ""},   {"</script>", "script"}, {"a b\tc\n", "abc"},
        {"", ""},
    };
    for (const auto& [tab, clean] : cases)
        EXPECT_EQ(clean_tab_name(tab), clean) << tab;
}

class CompanionWindowsTest : public ::testing::Test {
  protected:
    FakeWindowShell shell;
    CompanionWindows companions{shell};
};

TEST_F(CompanionWindowsTest, CreatesThePlayWindowOnceThenSwitchesItsTab) {
    ASSERT_TRUE(companions.open_play("dice"));
    const FakeWindow& play = shell.windows.at("play");
    EXPECT_EQ(play.spec.page, "play.html?tab=dice");
    EXPECT_EQ(play.spec.title, "모찌 놀이");
    EXPECT_EQ(play.spec.width, 560);
    EXPECT_EQ(play.spec.height, 800);
    EXPECT_EQ(play.spec.min_width, 480);
    EXPECT_EQ(play.spec.min_height, 520);
    EXPECT_EQ(play.focus_count, 1);

    ASSERT_TRUE(companions.open_play("lad'der"));
    EXPECT_EQ(shell.windows.size(), 1u);
    EXPECT_EQ(play.scripts, std::vector<std::string>{"window.mochiTab?.('ladder')"});
    EXPECT_EQ(play.show_count, 1);
    EXPECT_EQ(play.focus_count, 2);
}

TEST_F(CompanionWindowsTest, SettingsWindowIsOneAndRaised) {
    ASSERT_TRUE(companions.open_settings());
    ASSERT_TRUE(companions.open_settings());
    ASSERT_EQ(shell.windows.size(), 1u);
    const FakeWindow& settings = shell.windows.at("settings");
    EXPECT_EQ(settings.spec.page, "settings.html");
    EXPECT_EQ(settings.spec.title, "모찌 설정");
    EXPECT_EQ(settings.spec.width, 660);
    EXPECT_EQ(settings.spec.min_height, 440);
    EXPECT_EQ(settings.focus_count, 2);
}

TEST_F(CompanionWindowsTest, ReportsOnlyTheLastStepsFailure) {
    shell.fail_create = "no display";
    auto made = companions.open_settings();
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "no display");
    shell.fail_create.reset();
    shell.fail_focus = "focus refused";
    made = companions.open_play("dice");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "focus refused");
}

class ShellCommandsTest : public ::testing::Test {
  protected:
    FakeWindowShell shell;
    CompanionWindows companions{shell};
    Dispatcher dispatcher;
    bool keys = true;
    void SetUp() override {
        add_shell_commands(dispatcher, ShellCommandDeps{shell, companions, [this] { return keys; }});
    }

    CommandResult call(std::string_view name, Json args = Json::object()) {
        std::optional<CommandResult> got;
        dispatcher.dispatch(name, args, [&](CommandResult r) { got = std::move(r); });
        shell.run_posted();
        EXPECT_TRUE(got.has_value()) << name;
        return got ? *got : CommandResult(failure("no reply"));
    }
};

TEST_F(ShellCommandsTest, AnswersTheShellsOwnCommands) {
    EXPECT_EQ(*call("platform_name"), "linux");
    EXPECT_EQ(*call("key_permission"), true);
    keys = false;
    EXPECT_EQ(*call("key_permission"), false);
    EXPECT_EQ(*call("request_key_permission"), Json());
    EXPECT_EQ(*call("quit"), Json());
    EXPECT_EQ(shell.quit_status, 0);
}

TEST_F(ShellCommandsTest, WindowCommandsReplyAfterTheirWindowWork) {
    std::optional<CommandResult> got;
    dispatcher.dispatch("open_play", Json{{"tab", "dice"}}, [&](CommandResult r) { got = std::move(r); });
    EXPECT_FALSE(got); // the work is a main-loop task of its own
    EXPECT_FALSE(shell.has_window("play"));
    shell.run_posted();
    ASSERT_TRUE(got && *got);
    EXPECT_TRUE(shell.has_window("play"));
    shell.fail_focus = "focus refused";
    auto failed = call("open_settings");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "focus refused");
}

TEST_F(ShellCommandsTest, RefusesUnknownNamesAndBadArgumentsWithoutWork) {
    for (const char* name : {"Open_play", "OPEN_PLAY", "open_play ", "launch"})
        EXPECT_FALSE(call(name, Json{{"tab", "dice"}})) << name;
    EXPECT_FALSE(call("open_play", Json::object()));
    EXPECT_FALSE(call("open_play", Json{{"tab", 3}}));
    EXPECT_FALSE(call("open_play", Json::array()));
    EXPECT_TRUE(shell.windows.empty());
}

} // namespace
} // namespace mochi
