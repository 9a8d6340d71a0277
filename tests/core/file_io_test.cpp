// Reading files that someone else may have replaced: whatever sits at the path, the read answers
// at once, and only a regular file gives its contents.
#include "core/file_io.h"
#include "core/result.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReadFileTest : public ::testing::Test {
  protected:
    fs::path folder;

    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("read-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "plain") << "contents";
        fs::create_symlink(folder / "plain", folder / "link");
        fs::create_directory(folder / "folder");
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Reads on another thread so that a read that blocks fails the test instead of hanging it;
    // a writer opened afterwards releases the stuck reader.
    Result<std::string> read_bounded(const std::string& path, Links links, std::size_t max_bytes) {
        auto reading = std::async(std::launch::async, [&] { return read_file(path, links, max_bytes); });
        if (reading.wait_for(2s) == std::future_status::ready) return reading.get();
        int writer = ::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        reading.get();
        return failure("blocked");
    }
};

TEST_F(ReadFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
    struct Case {
        const char* name;
        const char* entry;
        Links links;
        std::size_t max_bytes;
        Result<std::string> expected;
    };
    const Case cases[] = {
        {"regular file", "plain", Links::Follow, kNoSizeLimit, std::string("contents")},
        {"link followed", "link", Links::Follow, kNoSizeLimit, std::string("contents")},
        {"link refused", "link", Links::Refuse, kNoSizeLimit, failure(system_error_text(ELOOP))},
        {"named pipe with no writer", "pipe", Links::Follow, kNoSizeLimit, failure("일반 파일이 아니다")},
        {"named pipe, links refused", "pipe", Links::Refuse, kNoSizeLimit, failure("일반 파일이 아니다")},
        {"folder", "folder", Links::Follow, kNoSizeLimit, failure(system_error_text(EISDIR))},
        {"missing", "missing", Links::Follow, kNoSizeLimit, failure(system_error_text(ENOENT))},
        {"at the size limit", "plain", Links::Follow, 8, std::string("contents")},
        {"over the size limit", "plain", Links::Follow, 7, failure(system_error_text(EFBIG))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_bounded((folder / c.entry).string(), c.links, c.max_bytes), c.expected) << c.name;
}

TEST_F(ReadFileTest, DevicesAreRefused) {
    EXPECT_EQ(read_file("/dev/null", Links::Follow), Result<std::string>(failure("일반 파일이 아니다")));
}

} // namespace
} // namespace mochi
