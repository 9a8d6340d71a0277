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
    for (const auto& c : cases)
        EXPECT_EQ(mochi::is_valid_utf8(c.bytes), c.valid) << c.name;
}

TEST(Utf8, VisibleCharacters) {
    EXPECT_FALSE(mochi::has_visible_char(""));
    EXPECT_FALSE(mochi::has_visible_char(" \t\n\u3000\u00A0"));
    EXPECT_TRUE(mochi::has_visible_char(" \u3000x"));
    EXPECT_TRUE(mochi::has_visible_char("모"));
}

} // namespace

namespace {

TEST(Utf8Stream, SplitAnywhereGivesTheSameVerdict) {
    const std::string samples[] = {"모찌 🍡 ok", "ab\xF0\x9F\x8D", "\xE0\x80\xAF", "x\xED\xA0\x80", "é\x80"};
    for (const auto& text : samples) {
        const bool whole = mochi::is_valid_utf8(text);
        for (std::size_t a = 0; a <= text.size(); ++a)
            for (std::size_t b = a; b <= text.size(); ++b) {
                mochi::Utf8Stream stream;
                stream.feed(std::string_view(text).substr(0, a));
                stream.feed(std::string_view(text).substr(a, b - a));
                stream.feed(std::string_view(text).substr(b));
                EXPECT_EQ(stream.finish(), whole) << text << " split at " << a << "," << b;
            }
    }
}

} // namespace

namespace mochi {
namespace {

TEST(ShortenText, CutsBetweenCharactersAndMarksTheCut) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max_chars;
        std::size_t max_lines;
        std::string expected;
    };
    const Case cases[] = {
        {"fits", "모찌 hello", 8, 1, "모찌 hello"},
        {"one character over", "모찌 hello!", 8, 1, "모찌 hell…"},
        {"korean cut", "가나다라마바사", 4, 1, "가나다…"},
        {"emoji not split", "a🍡🍡🍡", 3, 1, "a🍡…"},
        {"lines over", "1\n2\n3\n4", 100, 2, "1\n2…"},
        {"lines exactly", "1\n2", 100, 2, "1\n2"},
        {"line cut at the character limit", "ab\ncd", 2, 1, "a…"},
        {"a mebibyte of one line", std::string(1 << 20, 'x'), 40, 1, std::string(39, 'x') + "…"},
        {"a mebibyte of line feeds", std::string(1 << 20, '\n'), 2000, 20, std::string(19, '\n') + "…"},
        {"nothing allowed", "abc", 0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shorten_text(c.text, c.max_chars, c.max_lines), c.expected) << c.name;
}

} // namespace
} // namespace mochi
