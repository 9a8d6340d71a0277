#include "hook/hook_port.h"

#include <gtest/gtest.h>

namespace {

struct PortCase {
    const char* text;
    int port; // -1: refused
    const char* token;
};

TEST(HookPortFile, Parse) {
    const PortCase cases[] = {
        {"40123 0123456789abcdef\n", 40123, "0123456789abcdef"},
        {"+80 tok", 80, "tok"},
        {"00080 tok extra words", 80, "tok"},
        {"  \n65535\t\ttok\r\n", 65535, "tok"},
        {"0 tok", 0, "tok"},
        {"7\u3000tok\u00A0more", 7, "tok"},
        {"65536 tok", -1, ""},
        {"99999999999999999999 tok", -1, ""},
        {"-1 tok", -1, ""},
        {"+ tok", -1, ""},
        {"++1 tok", -1, ""},
        {"12a tok", -1, ""},
        {"0x50 tok", -1, ""},
        {"40123", -1, ""},
        {"40123 \n", -1, ""},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        auto parsed = mochi::parse_hook_port(c.text);
        if (c.port < 0) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
        EXPECT_EQ(parsed->token, c.token) << c.text;
    }
}

} // namespace
