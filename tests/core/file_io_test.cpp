// Writing a file whole: readers never see a part, and nothing planted at the temporary name or
// found there after a crash redirects or blocks the write.
#include "core/file_io.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {
namespace {

namespace fs = std::filesystem;

class WriteFileWhole : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mochi-write-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(folder); }

    static unsigned mode_of(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Nothing but `names` in the folder: no temporary file is left behind.
    void expect_only(std::initializer_list<const char*> names) {
        std::set<std::string> found, wanted(names.begin(), names.end());
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, wanted);
    }

    fs::path folder;
};

TEST_F(WriteFileWhole, ReplacesContentsAndSetsTheModeExactly) {
    const fs::path target = folder / "prefs.json";
    std::ofstream(target) << "old contents, longer than the new";
    ::chmod(target.c_str(), 0644);
    const unsigned old_mask = ::umask(077);
    struct Case {
        std::optional<unsigned> mode;
        unsigned expected;
    };
    // With a mode it is exact whatever the mask; without one a new file gets 666 less the mask.
    for (const Case& c : {Case{0600, 0600}, Case{0640, 0640}, Case{std::nullopt, 0600}}) {
        ASSERT_TRUE(write_file_whole(target.string(), "{}", c.mode));
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
        EXPECT_EQ(mode_of(target), c.expected);
    }
    ::umask(old_mask);
    expect_only({"prefs.json"});
}

TEST_F(WriteFileWhole, PlantedThingsAtTheTemporaryNameAreReplacedNotUsed) {
    const fs::path target = folder / "hook-port";
    const fs::path temporary = folder / "hook-port.tmp";
    const fs::path victim = folder / "victim";
    std::ofstream(victim) << "precious";

    fs::create_symlink(victim, temporary);
    ASSERT_TRUE(write_file_whole(target.string(), "1 a\n", 0600, temporary.string()));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    EXPECT_FALSE(fs::is_symlink(target));

    // A named pipe would block an ordinary open for writing until a reader came.
    ASSERT_EQ(::mkfifo(temporary.c_str(), 0600), 0);
    ASSERT_TRUE(write_file_whole(target.string(), "2 b\n", 0600, temporary.string()));
    EXPECT_TRUE(fs::is_regular_file(target));
    expect_only({"hook-port", "victim"});
}

TEST_F(WriteFileWhole, AFailureLeavesTheTargetAndNoTemporaryFile) {
    const fs::path target = folder / "settings.json";
    fs::create_directory(target); // a rename of a file over a folder fails
    auto written = write_file_whole(target.string(), "{}", 0600);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(target));
    expect_only({"settings.json"});

    auto missing = write_file_whole((folder / "absent/x.json").string(), "{}", 0600);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

} // namespace
} // namespace mochi
