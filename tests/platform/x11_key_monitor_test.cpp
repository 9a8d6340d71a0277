// The key monitor against a real X server, fed with XTEST key presses from xdotool.
#include "platform/key_monitor.h"
#include "x_test_windows.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace mochi {
namespace {

using namespace std::chrono_literals;

// This process's threads named as the monitor names its own.
int monitor_threads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "key-monitor";
    }
    return count;
}

class KeyMonitorTest : public ::testing::Test {
  protected:
    // Key presses seen while `action` runs and a little after it (XTEST input is asynchronous).
    int presses_during(const std::string& xdotool_args) {
        const int before = m_keys;
        EXPECT_EQ(test::run("xdotool " + xdotool_args), 0);
        std::this_thread::sleep_for(300ms);
        return m_keys - before;
    }

    std::atomic<int> m_keys = 0;
    std::unique_ptr<KeyMonitor> m_monitor = make_system_key_monitor([this] { ++m_keys; });
};

TEST_F(KeyMonitorTest, OnePressOneEvent) {
    ASSERT_TRUE(m_monitor->permission());
    ASSERT_TRUE(m_monitor->start());
    struct Case {
        const char* xdotool;
        int events;
    };
    const Case cases[] = {
        {"key a", 1},
        {"key a b c", 3},
        {"keydown a keydown a keydown a keyup a", 1}, // a held key repeats; one press
        {"key shift", 0},
        {"key Control_L Alt_L Super_L", 0},
        {"keydown shift key a keyup shift", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presses_during(c.xdotool), c.events) << c.xdotool;
}

TEST_F(KeyMonitorTest, StopsAndStartsAgainOnTheSameThread) {
    EXPECT_EQ(monitor_threads(), 0);
    ASSERT_TRUE(m_monitor->start());
    ASSERT_TRUE(m_monitor->start());
    EXPECT_EQ(monitor_threads(), 1);
    EXPECT_EQ(presses_during("key a"), 1);

    m_monitor->stop();
    EXPECT_EQ(presses_during("key a"), 0);
    EXPECT_EQ(presses_during("keydown b"), 0); // held across the restart: its repeats are no press either

    ASSERT_TRUE(m_monitor->start());
    EXPECT_EQ(presses_during("keyup b key a"), 1);
    EXPECT_EQ(monitor_threads(), 1);
    EXPECT_TRUE(m_monitor->permission());
}

TEST(KeyMonitorWithoutDisplay, AnswersFalseAndTriesAgainLater) {
    const std::string display = std::getenv("DISPLAY");
    std::atomic<int> keys = 0;
    auto monitor = make_system_key_monitor([&] { ++keys; });
    ::setenv("DISPLAY", ":4321", 1);
    EXPECT_FALSE(monitor->permission());
    EXPECT_FALSE(monitor->start());
    EXPECT_EQ(monitor_threads(), 0);
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(monitor->start());
    EXPECT_EQ(monitor_threads(), 1);
}

} // namespace
} // namespace mochi
