#include "app/senses/cursor_watcher.h"
#include "platform/fake/fake_window_shell.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

TEST(CursorTracker, SendsTheFirstReadingAndThenOnlyChanges) {
    CursorTracker tracker;
    const struct {
        Result<Point> reading;
        std::optional<Json> sent;
    } steps[] = {
        {failure("no display"), std::nullopt},
        {Point{10, 20}, Json::array({10.0, 20.0})},
        {Point{10, 20}, std::nullopt},
        {failure("other screen"), std::nullopt},
        {Point{10, 20}, std::nullopt}, // a failed reading does not forget the last position
        {Point{11, 20}, Json::array({11.0, 20.0})},
        {Point{11, 21}, Json::array({11.0, 21.0})},
        {Point{0, 0}, Json::array({0.0, 0.0})},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(tracker.next(steps[i].reading), steps[i].sent) << "step " << i;
}

TEST(CursorWatcher, WaitsForMotionAndReadsAtMostEvery33Milliseconds) {
    FakeCursorSource source;
    for (int i = 0; i < 4; ++i)
        source.readings.push_back(Point{double(i), 0});
    CursorTracker tracker;
    auto last_read = std::chrono::steady_clock::now();
    const auto start = last_read;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(watch_once(source, tracker, last_read), Json::array({double(i), 0.0}));
    EXPECT_EQ(source.waits, 4);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * kCursorPeriod);
}

} // namespace
} // namespace mochi
