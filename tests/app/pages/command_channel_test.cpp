#include "app/pages/command_channel.h"
#include "fake_facility_deps.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace mochi {
namespace {

class CommandChannelTest : public ::testing::Test, protected FakeFacilityDeps {
  protected:
    Dispatcher dispatcher;
    PageFacilities facilities{deps(::testing::TempDir())};
    CommandChannel channel{"feedfacefeedfacefeedfacefeedface", dispatcher, facilities};
    int runs = 0;

    void SetUp() override {
        dispatcher.add("count", {},
                       [this](const Dispatcher::Args&) -> CommandResult { return Json(++runs); });
        shell.windows["pet"].spec.title = "모찌";
    }

    Result<std::string> send(std::string_view uri, const Json& message) {
        std::optional<Result<std::string>> got;
        channel.handle("pet", uri, message.dump(), [&](Result<std::string> r) { got = std::move(r); });
        EXPECT_TRUE(got.has_value());
        return got ? *got : Result<std::string>(failure("no reply"));
    }
};

TEST_F(CommandChannelTest, AnswersOurPagesWithJsonText) {
    auto reply = send("mochi://localhost/index.html", Json{{"token", channel.token()}, {"cmd", "count"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "1");
    reply = send("mochi://localhost/play.html?tab=dice",
                 Json{{"token", channel.token()}, {"op", "window.title"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "\"모찌\"");
}

TEST_F(CommandChannelTest, RefusesOtherOriginsAndMessagesWithoutTheToken) {
    const Json good{{"token", channel.token()}, {"cmd", "count"}};
    for (const char* uri : {"http://127.0.0.1/index.html", "mochi://localhost.evil/x", "mochi://localhost",
                            "about:blank", ""}) {
        auto reply = send(uri, good);
        ASSERT_FALSE(reply) << uri;
        EXPECT_EQ(reply.error(), "refused");
    }
    const Json bad[] = {
        Json{{"cmd", "count"}},
        Json{{"token", "00000000000000000000000000000000"}, {"cmd", "count"}},
        Json{{"token", 1}, {"cmd", "count"}},
        Json{{"token", channel.token()}},
        Json{{"token", channel.token()}, {"cmd", 7}},
        Json::array({channel.token(), "count"}),
    };
    for (const auto& message : bad)
        EXPECT_FALSE(send("mochi://localhost/index.html", message)) << message.dump();
    std::optional<Result<std::string>> got;
    channel.handle("pet", "mochi://localhost/index.html", "{not json",
                   [&](Result<std::string> r) { got = std::move(r); });
    ASSERT_TRUE(got && !*got);
    EXPECT_EQ(runs, 0);
}

struct DeepCall {
    CommandChannel* channel;
    std::string message;
    std::optional<Result<std::string>> got;
};

// Runs the call on a thread with a 256 KiB stack: a value copied or rendered recursively, level
// by level, would overflow it long before the depths below.
std::optional<Result<std::string>> call_on_small_stack(CommandChannel& channel, std::string message) {
    DeepCall call{&channel, std::move(message), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    EXPECT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* raw) -> void* {
                      auto* c = static_cast<DeepCall*>(raw);
                      c->channel->handle("pet", "mochi://localhost/index.html", c->message,
                                         [c](Result<std::string> r) { c->got = std::move(r); });
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return call.got;
}

TEST_F(CommandChannelTest, NestingPastTheLimitIsRefusedBeforeAnythingIsBuilt) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string head = R"({"token":")" + channel.token() + R"(","op":"app.name","args":{"deep":)";
    struct Case {
        const char* name;
        std::string message;
        Result<std::string> expected;
    };
    const Case cases[] = {
        {"arguments just inside the limit", head + nested(kMaxJsonNesting - 2) + "}}",
         std::string("\"모찌\"")},
        {"arguments 50,000 deep", head + nested(50000) + "}}", failure("중첩이 512단계를 넘는다")},
        {"the message itself 100,000 deep", nested(100000), failure("중첩이 512단계를 넘는다")},
        {"brackets inside a string", head + "\"" + std::string(100000, '[') + "\"}}",
         std::string("\"모찌\"")},
    };
    for (const Case& c : cases) {
        auto got = call_on_small_stack(channel, c.message);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
}

} // namespace
} // namespace mochi
