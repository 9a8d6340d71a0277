#include "update/version_order.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

TEST(VersionOrder, NewerOnlyForAReadableLaterRelease) {
    struct Case {
        const char* candidate;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"0.9.0", "0.8.0", true},
        {"0.8.1", "0.8.0", true},
        {"1.0.0", "0.99.99", true},
        {"0.10.0", "0.9.0", true}, // numbers, not text
        {"0.8.0", "0.8.0", false},
        {"0.7.9", "0.8.0", false},
        {"0.8.0+build.7", "0.8.0", false}, // build data does not order
        {"0.9.0-rc.1", "0.8.0", true},
        {"0.9.0-rc.1", "0.9.0", false}, // a pre-release precedes its release
        {"0.9.0", "0.9.0-rc.1", true},
        {"0.9.0-rc.10", "0.9.0-rc.9", true},
        {"0.9.0-rc.1", "0.9.0-beta.2", true},
        {"0.9", "0.8.0", false}, // unreadable versions are never updates
        {"v0.9.0", "0.8.0", false},
        {"0.9.0.1", "0.8.0", false},
        {"", "0.8.0", false},
        {"0.9.0-", "0.8.0", false},
        {"99999999999.0.0", "0.8.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer) << c.candidate << " vs " << c.running;
}

} // namespace
} // namespace mochi
