#include "app/app_replaceable.h"
#include "app/sense_commands.h"
#include "platform/fake/fake_probes.h"
#include "test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {
namespace {

class SenseCommandsTest : public ::testing::Test {
  protected:
    SenseCommandsTest() { register_sense_commands(m_dispatcher, m_senses); }

    CommandResult call(std::string_view name, const Json& args = Json::object()) {
        std::optional<CommandResult> answer;
        m_dispatcher.dispatch(name, args, [&](CommandResult result) { answer = std::move(result); });
        EXPECT_TRUE(answer.has_value());
        return answer ? *answer : failure("no answer");
    }

    test::TemporaryHome m_home;
    FakeProbes m_probes;
    FakeKeyMonitor m_keys;
    Senses m_senses{m_probes, m_keys, std::nullopt};
    Dispatcher m_dispatcher;
};

TEST_F(SenseCommandsTest, ResultsHaveTheirExactShapes) {
    m_probes.idle = 12.25;
    m_probes.fullscreen = true;
    EXPECT_EQ(call("front_windows")->dump(), "[]");
    m_probes.windows = {{10, 20.5, 300, 200}, {0, 0, 1280, 800}};
    const char* rects = R"([{"x":10.0,"y":20.5,"w":300.0,"h":200.0},{"x":0.0,"y":0.0,"w":1280.0,"h":800.0}])";
    struct Case {
        const char* command;
        std::string result;
    };
    const Case cases[] = {
        {"idle_seconds", "12.25"}, {"fullscreen_active", "true"}, {"screen_off", "false"},
        {"front_windows", rects},  {"app_replaceable", "false"},  {"debug_enabled", "false"},
        {"stop_keys", "null"},     {"start_keys", "true"},
    };
    for (const auto& c : cases) {
        auto result = call(c.command);
        ASSERT_TRUE(result) << c.command << ": " << result.error();
        EXPECT_EQ(result->dump(), c.result) << c.command;
    }
}

TEST_F(SenseCommandsTest, KeyCommandsFollowTheMonitor) {
    m_keys.allowed = false;
    EXPECT_EQ(*call("start_keys"), Json(false));
    m_keys.allowed = true;
    EXPECT_EQ(*call("start_keys"), Json(true));
    EXPECT_TRUE(m_keys.running);
    EXPECT_EQ(*call("stop_keys"), Json(nullptr));
    EXPECT_FALSE(m_keys.running);
}

TEST_F(SenseCommandsTest, DebugWriteDecodesItsArgumentsNameFirst) {
    auto missing_name = call("debug_write", {{"data", "x"}});
    ASSERT_FALSE(missing_name);
    EXPECT_NE(missing_name.error().find("name"), std::string::npos);
    auto numeric_data = call("debug_write", {{"name", "a"}, {"data", 1}});
    ASSERT_FALSE(numeric_data);
    EXPECT_NE(numeric_data.error().find("data"), std::string::npos);

    ::setenv("MOCHI_DEBUG_DIR", m_home.path().c_str(), 1);
    EXPECT_EQ(*call("debug_enabled"), Json(true));
    EXPECT_EQ(*call("debug_write", {{"name", "state.json"}, {"data", "{}"}}), Json(nullptr));
    EXPECT_TRUE(std::filesystem::exists(m_home.path() / "state.json"));
}

TEST(AppReplaceable, OnlyAUserInstallFolderThatMayBeRenamed) {
    test::TemporaryHome home;
    const auto opt = home.path() / ".local/opt";
    const auto folder = opt / "mochi";
    std::filesystem::create_directories(folder);
    const std::string executable = (folder / "mochi").string();
    std::ofstream(executable) << "#";

    // A package or a build folder (no marker) is never ours to replace.
    EXPECT_FALSE(app_replaceable(std::nullopt, 4711));
    EXPECT_FALSE(app_replaceable(executable, 4711));
    EXPECT_FALSE(app_replaceable("/usr/lib/mochi/mochi", 4711));
    std::filesystem::create_directories(folder / ".mochi-install"); // a folder is no marker
    EXPECT_FALSE(app_replaceable(executable, 4711));
    std::filesystem::remove(folder / ".mochi-install");

    std::ofstream(folder / ".mochi-install");
    EXPECT_TRUE(app_replaceable(executable, 4711));
    EXPECT_TRUE(std::filesystem::exists(executable)); // renamed back
    EXPECT_FALSE(std::filesystem::exists(opt / ".mochi-probe-4711"));

    if (::geteuid() != 0) { // root may rename in any folder
        ::chmod(opt.c_str(), 0555);
        EXPECT_FALSE(app_replaceable(executable, 4711));
        EXPECT_TRUE(std::filesystem::exists(executable));
        ::chmod(opt.c_str(), 0755);
    }
}

} // namespace
} // namespace mochi
