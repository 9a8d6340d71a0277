#include "app/pages/key_value_store.h"
#include "core/file_io.h"
#include "platform/fake/fake_window_shell.h"

#include <filesystem>
#include <fstream>
#include <functional>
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

namespace mochi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The folder's entries other than the file itself: copies kept aside, temporary files left over.
std::vector<fs::path> others(const fs::path& folder, const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path() != file) found.push_back(entry.path());
    return found;
}

std::string nested_text(std::size_t depth) {
    return std::string("{\"k\":") + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST_F(KeyValueStoreTest, WhatCannotBeLoadedStartsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        bool kept; // moved aside as "prefs.json.bad-<time>" before the first write
    };
    auto text = [](std::string bytes) {
        return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; };
    };
    const Case cases[] = {
        {"garbage", text("{\"size\": 3, oops"), true},
        {"a JSON array", text("[1, 2]"), true},
        {"nested past the limit", text(nested_text(100000)), true},
        {"larger than a store may grow",
         text(std::string("{\"k\":\"") + std::string(kMaxStoreReadBytes, 'x') + "\"}"), true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"a link to a good file",
         [](const fs::path& p) {
             std::ofstream(p.string() + ".elsewhere") << "{\"size\": 3}";
             fs::create_symlink(p.string() + ".elsewhere", p);
         },
         true},
        {"empty", text(""), false},
        {"only white space", text(" \n\t"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder / "app");
        c.plant(path);
        auto planted = fs::symlink_status(path).type();
        {
            KeyValueStore store(path, scheduler);
            EXPECT_TRUE(store.entries().empty());
            ASSERT_TRUE(store.set("size", 2));
            scheduler.advance(kStoreWriteDelay);
            EXPECT_TRUE(store.take_failure());
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(Json::parse(*read_file(path)), (Json{{"size", 2}}));
        std::vector<fs::path> aside;
        for (const auto& p : others(folder / "app", path))
            if (p.filename().string().starts_with("prefs.json.bad-")) aside.push_back(p);
        ASSERT_EQ(aside.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(fs::symlink_status(aside[0]).type(), planted);
        }
    }
}

TEST_F(KeyValueStoreTest, AFailedWriteIsReportedOnceAndTheValuesAreWrittenLater) {
    KeyValueStore store(path, scheduler);
    ASSERT_TRUE(store.set("a", 1));
    scheduler.advance(kStoreWriteDelay);
    ASSERT_TRUE(store.take_failure());

    // The folder becomes a file: no write can succeed until it is a folder again.
    fs::remove_all(folder / "app");
    std::ofstream(folder / "app") << "in the way";
    ASSERT_TRUE(store.set("b", 2));
    scheduler.advance(kStoreWriteDelay);
    auto failed = store.take_failure();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "prefs.json 을 저장하지 못했다: Not a directory");
    EXPECT_TRUE(store.take_failure()); // reported once
    EXPECT_EQ(store.get("b"), Json(2));

    fs::remove(folder / "app");
    ASSERT_TRUE(store.set("c", 3));
    scheduler.advance(kStoreWriteDelay);
    EXPECT_TRUE(store.take_failure());
    EXPECT_EQ(Json::parse(*read_file(path)), (Json{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(KeyValueStoreTest, ValuesAndTheWholeFileHaveACeiling) {
    KeyValueStore store(path, scheduler);
    const std::string quoted_overhead = "\"\"";
    struct Case {
        const char* name;
        std::string key;
        std::size_t length; // of a string value
        bool accepted;
    };
    const std::size_t fits = kMaxStoreValueBytes - quoted_overhead.size();
    const Case cases[] = {
        {"a mebibyte with its quotation marks", "v0", fits, true},
        {"one byte more", "v1", fits + 1, false},
    };
    for (const Case& c : cases) {
        auto set = store.set(c.key, std::string(c.length, 'x'));
        EXPECT_EQ(bool(set), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(set.error(), "값이 1 MiB 를 넘는다") << c.name;
        }
        EXPECT_EQ(store.get(c.key).has_value(), c.accepted) << c.name;
    }
    // Fifteen more fill the file to its ceiling; the next is refused, a smaller replacement is not.
    const std::string filler(fits - 64, 'x');
    for (const char* key :
         {"v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16"})
        ASSERT_TRUE(store.set(key, filler)) << key;
    auto over = store.set("one-too-many", std::string(fits, 'x'));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "저장소가 16 MiB 를 넘는다");
    EXPECT_TRUE(store.set("v0", "small"));
    ASSERT_TRUE(store.save());
    KeyValueStore again(path, scheduler);
    EXPECT_EQ(again.get("v0"), Json("small"));
    EXPECT_EQ(again.entries().size(), 16u);
}

} // namespace
} // namespace mochi
