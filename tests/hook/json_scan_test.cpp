#include "hook/json_scan.h"

#include <array>
#include <gtest/gtest.h>

namespace {

std::optional<std::string> member_a(std::string_view text, bool* is_object = nullptr) {
    static constexpr std::array<std::string_view, 1> wanted = {"a"};
    auto scanned = mochi::scan_object(text, wanted);
    if (is_object) *is_object = scanned.has_value();
    if (!scanned) return std::nullopt;
    return scanned->strings[0];
}

TEST(JsonScan, RefusesWhatIsNotOneObject) {
    const char* refused[] = {
        "",
        "   ",
        "[]",
        "\"a\"",
        "12",
        "null",
        "{",
        "{\"a\":1",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "{,}",
        "{\"a\":01}",
        "{\"a\":1.}",
        "{\"a\":-}",
        "{\"a\":1e}",
        "{\"a\":tru}",
        "{\"a\":[1,]}",
        "{\"a\":[1 2]}",
        "{\"a\":{\"b\"}}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\t\"}",
        "{\"a\":\"\\ud800\"}",
        "{\"a\":\"\\udc00\\ud800\"}",
        "{} {}",
        "{'a':1}",
        "{\"a\":[[[[]]]}",
        "{\"a\":\"x\"}x",
    };
    for (const char* text : refused) {
        bool is_object = true;
        member_a(text, &is_object);
        EXPECT_FALSE(is_object) << text;
    }
}

TEST(JsonScan, PicksStringMembersOnly) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"{}", std::nullopt},
        {" {\"a\" : \"x\" } \n", "x"},
        {"{\"a\":1}", std::nullopt},
        {"{\"a\":null}", std::nullopt},
        {"{\"b\":{\"a\":\"inner\"}}", std::nullopt},
        {"{\"a\":\"first\",\"a\":\"last\"}", "last"},
        {"{\"a\":\"first\",\"a\":[1]}", std::nullopt},
        {"{\"\\u0061\":\"escaped key\"}", "escaped key"},
        {"{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", "\"\\/\b\f\n\r\t"},
        {"{\"a\":\"\\u00e9\\uD83C\\uDF61\\u0000\"}", std::string("é🍡\0", 7)},
        {"{\"x\":[1,-2.5e+3,true,false,null,{\"y\":[]}],\"a\":\"ok\"}", "ok"},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(member_a(text), want) << text;
}

TEST(JsonScan, DeepNestingNeedsNoStack) {
    std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"a\":\"deep\"}";
    EXPECT_EQ(member_a(deep), "deep");
}

} // namespace
