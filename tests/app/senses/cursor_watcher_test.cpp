#include "app/senses/cursor_watcher.h"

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

} // namespace
} // namespace mochi
