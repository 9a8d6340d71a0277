#include "platform/window_bounds.h"

#include <gtest/gtest.h>
#include <limits>

namespace mochi {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 1920x1080 monitor at the origin and, to its right, a 2560x1440 one at scale 2 (1280x720
// points) that starts 100 points lower.
const std::vector<MonitorInfo> kTwo = {
    {"left", Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 1, true},
    {"right", Rect{3840, 200, 2560, 1440}, Rect{3840, 200, 2560, 1440}, 2, false},
};

TEST(WindowBounds, UnionIsInLogicalPoints) {
    const Rect all = monitors_union(kTwo);
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 0);
    EXPECT_EQ(all.width, 3200);
    EXPECT_EQ(all.height, 1080);
}

TEST(WindowBounds, OriginsKeepTheWindowTouchingAScreen) {
    struct Case {
        const char* name;
        Point wanted;
        Point expected;
    };
    const Size window{200, 150};
    const Case cases[] = {
        {"inside", {500, 400}, {500, 400}},
        {"peeking below the bottom edge", {1600, 1040}, {1600, 1040}},
        {"partly off the left edge", {-120, 900}, {-120, 900}},
        {"on the second monitor", {2500, 700}, {2500, 700}},
        {"far beyond the bottom right", {1e308, 1e308}, {3200, 1080}},
        {"far beyond the top left", {-1e308, -5e6}, {-200, -150}},
    };
    for (const Case& c : cases) {
        auto got = clamp_window_origin(c.wanted, window, kTwo);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->x, c.expected.x) << c.name;
        EXPECT_EQ(got->y, c.expected.y) << c.name;
    }
}

TEST(WindowBounds, SizesStayWithinTwiceTheLargestMonitor) {
    struct Case {
        const char* name;
        Size wanted;
        Size expected;
    };
    const Case cases[] = {
        {"ordinary", {240, 260}, {240, 260}},
        {"huge", {16384, 16384}, {3840, 2160}},
        {"zero", {0, -5}, {1, 1}},
    };
    for (const Case& c : cases) {
        auto got = clamp_window_size(c.wanted, kTwo);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->width, c.expected.width) << c.name;
        EXPECT_EQ(got->height, c.expected.height) << c.name;
    }
}

TEST(WindowBounds, NonFiniteNumbersAreRefused) {
    for (double bad : {kInf, -kInf, kNaN}) {
        EXPECT_FALSE(clamp_window_origin({bad, 0}, {10, 10}, kTwo));
        EXPECT_FALSE(clamp_window_origin({0, bad}, {10, 10}, {}));
        EXPECT_FALSE(clamp_window_size({bad, 10}, kTwo));
        EXPECT_FALSE(clamp_window_size({10, bad}, {}));
    }
}

TEST(WindowBounds, WithoutMonitorsOnlyAbsurdNumbersAreMoved) {
    auto origin = clamp_window_origin({5000, -1e308}, {10, 10}, {});
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->x, 5000);
    EXPECT_EQ(origin->y, -1e6);
    auto size = clamp_window_size({500, 400}, {});
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 500);
}

} // namespace
} // namespace mochi
