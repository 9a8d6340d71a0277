#include "app/pages/key_value_store.h"
#include "core/file_io.h"
#include "platform/fake/fake_window_shell.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace mochi {
namespace {

using namespace std::chrono_literals;

class KeyValueStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path folder;
    std::string path;
    FakeScheduler scheduler;

    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("kv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        path = (folder / "app" / "prefs.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(KeyValueStoreTest, WritesOnce300MsAfterTheLastChange) {
    KeyValueStore store(path, scheduler);
    store.set("size", 2);
    scheduler.advance(200ms);
    store.set("color", "peach");
    scheduler.advance(299ms);
    EXPECT_FALSE(std::filesystem::exists(path)); // each change restarts the wait
    scheduler.advance(1ms);
    auto text = read_file(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::parse(*text), (Json{{"size", 2}, {"color", "peach"}}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "app"), {}), 1); // no temporary left
}

TEST_F(KeyValueStoreTest, ReadsBackAndStartsEmptyFromBrokenOrMissingFiles) {
    {
        KeyValueStore store(path, scheduler);
        EXPECT_TRUE(store.entries().empty());
        store.set("a", Json::array({1, 2}));
        EXPECT_TRUE(store.remove("a"));
        EXPECT_FALSE(store.remove("a"));
        store.set("b", true);
        ASSERT_TRUE(store.save());
    }
    KeyValueStore again(path, scheduler);
    EXPECT_EQ(again.get("b"), Json(true));
    EXPECT_FALSE(again.get("a"));
    ASSERT_TRUE(write_file_whole(path, "{broken", 0600));
    again.reload();
    EXPECT_TRUE(again.entries().empty());
}

TEST_F(KeyValueStoreTest, PendingChangesAreWrittenWhenTheStoreGoes) {
    {
        KeyValueStore store(path, scheduler);
        store.set("k", "v");
        store.clear();
        store.set("z", 1);
    }
    EXPECT_EQ(scheduler.pending(), 0u);
    auto text = read_file(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::parse(*text), (Json{{"z", 1}}));
}

} // namespace
} // namespace mochi
