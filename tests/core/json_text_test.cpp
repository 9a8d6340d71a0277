#include "core/json_text.h"

#include <gtest/gtest.h>
#include <string>

namespace mochi {
namespace {

std::string nested(std::size_t depth, const std::string& inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += i % 2 ? "[" : "{\"k\":";
    text += inner;
    for (std::size_t i = depth; i-- > 0;)
        text += i % 2 ? "]" : "}";
    return text;
}

TEST(JsonNesting, CountsOpenContainersOutsideStrings) {
    struct Case {
        const char* name;
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {"flat", R"({"a":1,"b":[1,2],"c":{}})", true},
        {"at the limit", nested(kMaxJsonNesting), true},
        {"one past the limit", nested(kMaxJsonNesting + 1), false},
        {"siblings do not add up",
         std::string("[") + nested(kMaxJsonNesting - 1) + "," + nested(kMaxJsonNesting - 1) + "]", true},
        {"brackets inside a string", std::string("[\"") + std::string(5000, '[') + "\"]", true},
        {"escaped quotation mark keeps the string open",
         std::string("[\"\\\"") + std::string(5000, '{') + "\"]", true},
        {"escaped backslash ends before the quotation mark",
         std::string("[\"\\\\\"") + std::string(600, '[') + "]", false},
        {"unclosed flood", std::string(100000, '['), false},
        {"stray closers do not buy depth", std::string(1000, ']') + nested(kMaxJsonNesting + 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_nesting_within(c.text), c.within) << c.name;
}

} // namespace
} // namespace mochi
