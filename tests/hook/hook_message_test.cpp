#include "core/json_text.h"
#include "hook/hook_message.h"

#include <gtest/gtest.h>

namespace {

TEST(WireLine, MemberOrderNullsAndEscapes) {
    mochi::HookMessage m;
    m.agent = "claude";
    m.session = std::string("a\"b\\c\n\t\x01\x1f", 9);
    m.signal = "done";
    m.project = "모찌 🍡";
    m.token = "0123456789abcdef";
    EXPECT_EQ(mochi::wire_line(m),
              "{\"agent\":\"claude\",\"detail\":null,\"project\":\"모찌 🍡\","
              "\"session\":\"a\\\"b\\\\c\\n\\t\\u0001\\u001f\",\"signal\":\"done\",\"title\":null,"
              "\"token\":\"0123456789abcdef\"}\n");
}

TEST(WireLine, EveryControlCharacterEscaped) {
    std::string all;
    for (int c = 0; c < 0x20; ++c)
        all.push_back(static_cast<char>(c));
    all += "/\x7f";
    std::string out;
    mochi::append_json_string(out, all);
    EXPECT_EQ(out, "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
                   "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018"
                   "\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f/\x7f\"");
}

} // namespace
