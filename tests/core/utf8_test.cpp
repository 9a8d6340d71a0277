#include "core/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

TEST(Utf8, ValidatesStrictly) {
    const Utf8Case cases[] = {
        {"ascii", "plain text", true},
        {"korean", "모찌", true},
        {"four byte", "\xF0\x9F\x8D\xA1", true},
        {"long ascii run then korean", std::string(37, 'a') + "모", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at end", "abc\xE3\x81", false},
        {"bad byte after ascii run", std::string(16, 'a') + "\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mochi::is_valid_utf8(c.bytes), c.valid) << c.name;
}

TEST(Utf8, VisibleCharacters) {
    EXPECT_FALSE(mochi::has_visible_char(""));
    EXPECT_FALSE(mochi::has_visible_char(" \t\n\u3000\u00A0"));
    EXPECT_TRUE(mochi::has_visible_char(" \u3000x"));
    EXPECT_TRUE(mochi::has_visible_char("모"));
}

} // namespace
