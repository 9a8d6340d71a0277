#include "app/pages/command_channel.h"
#include "platform/fake/fake_window_shell.h"

#include <gtest/gtest.h>

namespace mochi {
namespace {

class CommandChannelTest : public ::testing::Test {
  protected:
    FakeWindowShell shell;
    FakeScheduler scheduler;
    FakeDialogs dialogs;
    FakeLinkOpener opener;
    FakeCursorSource cursor;
    Dispatcher dispatcher;
    PageFacilities facilities{
        FacilityDeps{shell, scheduler, dialogs, opener, cursor, ::testing::TempDir(), [] {}}};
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

} // namespace
} // namespace mochi
