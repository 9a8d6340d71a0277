#include "app/senses/app_replaceable.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {
namespace {

TEST(AppReplaceable, OnlyAUserInstallFolderThatMayBeRenamed) {
    test::TemporaryHome home;
    const auto opt = home.path() / ".local/opt";
    const auto folder = opt / "mochi";
    std::filesystem::create_directories(folder);
    const std::string executable = (folder / "mochi").string();
    std::ofstream(executable) << "#";

    // A package or a build folder (no marker) is never ours to replace.
    EXPECT_FALSE(app_replaceable(std::nullopt, 4711));
    EXPECT_FALSE(app_replaceable(executable, 4711));
    EXPECT_FALSE(app_replaceable("/usr/lib/mochi/mochi", 4711));
    std::filesystem::create_directories(folder / ".mochi-install"); // a folder is no marker
    EXPECT_FALSE(app_replaceable(executable, 4711));
    std::filesystem::remove(folder / ".mochi-install");

    std::ofstream(folder / ".mochi-install");
    EXPECT_TRUE(app_replaceable(executable, 4711));
    EXPECT_TRUE(std::filesystem::exists(executable)); // renamed back
    EXPECT_FALSE(std::filesystem::exists(opt / ".mochi-probe-4711"));

    if (::geteuid() != 0) { // root may rename in any folder
        ::chmod(opt.c_str(), 0555);
        EXPECT_FALSE(app_replaceable(executable, 4711));
        EXPECT_TRUE(std::filesystem::exists(executable));
        ::chmod(opt.c_str(), 0755);
    }
}

} // namespace
} // namespace mochi
