#include "hook/event_rules.h"
#include "hook/relay.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using mochi::build_message;
using mochi::ends_in_question;

TEST(QuestionTest, LooksThroughWrappers) {
    const std::pair<std::string, bool> cases[] = {
        {"Shall I go on?", true},
        {"Shall I go on?**", true},
        {"Run `make test`?`\n", true},
        {"(is that right?)   ", true},
        {"Is it \"done?\"", true},
        {"_really?_", true},
        {"계속할까요？", true},
        {"What now?\u3000\u00A0", true},
        {"I'm done.", false},
        {"Why? Because.", false},
        {"  \n\t ", false},
        {"", false},
        {"?!", false},
        {"**``''\"\"__))", false},
    };
    for (const auto& [text, ask] : cases)
        EXPECT_EQ(ends_in_question(text), ask) << text;
}

struct SignalCase {
    const char* event;
    const char* payload;
    std::optional<std::string> signal;
};

TEST(EventWords, MapToSignals) {
    const SignalCase cases[] = {
        {"start", "{}", "start"},
        {"stop", R"({"last_assistant_message":"Done."})", "done"},
        {"stop", R"({"last_assistant_message":"Proceed?"})", "ask"},
        {"stop", R"({"last_assistant_message":""})", "done"},
        {"stop", R"({"last_assistant_message":42})", "done"},
        {"stop", "{}", "done"},
        {"error", "{}", "error"},
        {"interrupt", "{}", "stopped"},
        {"permission", "{}", "permission"},
        {"notify", R"({"notification_type":"permission_prompt"})", "permission"},
        {"notify", R"({"notification_type":"agent_needs_input"})", "ask"},
        {"notify", R"({"notification_type":"elicitation_dialog"})", "choose"},
        {"notify", R"({"notification_type":"elicitation_url_dialog"})", "choose"},
        {"notify", R"({"notification_type":"idle_prompt"})", std::nullopt},
        {"notify", "{}", std::nullopt},
        {"Start", "{}", std::nullopt},
        {"resume", "{}", std::nullopt},
    };
    for (const auto& c : cases) {
        auto message = build_message("claude", c.event, c.payload);
        std::string label = std::string(c.event) + " " + c.payload;
        ASSERT_EQ(message.has_value(), c.signal.has_value()) << label;
        if (message) {
            EXPECT_EQ(message->signal, *c.signal) << label;
        }
    }
}

struct DerivedCase {
    const char* event;
    const char* payload;
    std::string session;
    std::optional<std::string> project, detail;
};

TEST(EventWords, SessionProjectAndDetail) {
    const DerivedCase cases[] = {
        {"start", "", "", std::nullopt, std::nullopt},
        {"start", "[1,2]", "", std::nullopt, std::nullopt},
        {"start", R"({"session_id":"s1","cwd":"/home/u/mochi"})", "s1", "mochi", std::nullopt},
        {"start", R"({"session_id":"","cwd":"/home/u/mochi/"})", "/home/u/mochi/", "mochi", std::nullopt},
        {"start", R"({"session_id":7,"cwd":""})", "", std::nullopt, std::nullopt},
        {"start", R"({"cwd":"/home/u/app/."})", "/home/u/app/.", "app", std::nullopt},
        {"start", R"({"cwd":"/home/u/.."})", "/home/u/..", std::nullopt, std::nullopt},
        {"start", R"({"cwd":"/"})", "/", std::nullopt, std::nullopt},
        {"start", R"({"cwd":"relative"})", "relative", "relative", std::nullopt},
        {"error", R"({"error_type":"rate_limit"})", "", std::nullopt, "rate_limit"},
        {"error", R"({"error_type":5})", "", std::nullopt, std::nullopt},
        {"error", R"({"error":"overloaded"})", "", std::nullopt, "overloaded"},
        {"error", R"({"error_type":"a","error":"b"})", "", std::nullopt, "a"},
        {"error", R"({"error_type":null,"error":"b"})", "", std::nullopt, "b"},
        {"start", R"({"error_type":"a"})", "", std::nullopt, std::nullopt},
        {"start", R"({"session_id":"s1"} trailing)", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto message = build_message("codex", c.event, c.payload);
        std::string label = std::string(c.event) + " " + c.payload;
        ASSERT_TRUE(message) << label;
        EXPECT_EQ(message->session, c.session) << label;
        EXPECT_EQ(message->project, c.project) << label;
        EXPECT_EQ(message->detail, c.detail) << label;
        EXPECT_EQ(message->title, std::nullopt) << label;
    }
}

TEST(EventWords, InvalidUtf8InputCountsAsEmpty) {
    auto message =
        build_message("claude", "stop", "{\"session_id\":\"s\xff\",\"last_assistant_message\":\"ok?\"}");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->signal, "done");
    EXPECT_EQ(message->session, "");
}

} // namespace
