#include "update/update_settings.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace mochi {
namespace {

TEST(UpdateSettings, TestOverridesCountOnlyInTheTestControlMode) {
    ::setenv("MOCHI_UPDATE_ENDPOINT", "https://127.0.0.1:9/latest.json", 1);
    ::setenv("MOCHI_UPDATE_PUBKEY", "dGVzdA==", 1);
    ::setenv("MOCHI_UPDATE_CA", "/tmp/test-ca.pem", 1);
    struct Case {
        const char* debug_dir;
        const char* control;
        bool overridden;
    };
    const Case cases[] = {
        {nullptr, nullptr, false}, {"/tmp/d", nullptr, false}, {nullptr, "1", false},
        {"", "1", false},          {"/tmp/d", "yes", false},   {"/tmp/d", "1", true},
    };
    for (const auto& c : cases) {
        c.debug_dir ? ::setenv("MOCHI_DEBUG_DIR", c.debug_dir, 1) : ::unsetenv("MOCHI_DEBUG_DIR");
        c.control ? ::setenv("MOCHI_TEST_CONTROL", c.control, 1) : ::unsetenv("MOCHI_TEST_CONTROL");
        const UpdateSettings settings = update_settings();
        const std::string label =
            std::string(c.debug_dir ? c.debug_dir : "-") + " " + (c.control ? c.control : "-");
        EXPECT_EQ(settings.endpoint == "https://127.0.0.1:9/latest.json", c.overridden) << label;
        EXPECT_EQ(settings.public_key == "dGVzdA==", c.overridden) << label;
        EXPECT_EQ(settings.extra_ca_file == "/tmp/test-ca.pem", c.overridden) << label;
        EXPECT_EQ(settings.platform.rfind("linux-", 0), 0u);
    }
    for (const char* name : {"MOCHI_UPDATE_ENDPOINT", "MOCHI_UPDATE_PUBKEY", "MOCHI_UPDATE_CA",
                             "MOCHI_DEBUG_DIR", "MOCHI_TEST_CONTROL"})
        ::unsetenv(name);
}

} // namespace
} // namespace mochi
