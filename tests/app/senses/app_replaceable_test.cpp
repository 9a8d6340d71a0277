#include "app/senses/app_replaceable.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mochi {
namespace {

TEST(AppReplaceable, RenamesTheBundleAndBackOnlyWhereAllowed) {
    test::TemporaryHome home;
    const auto apps = home.path() / "Apps";
    const auto bundle = apps / "Mochi.app";
    std::filesystem::create_directories(bundle / "bin");
    const std::string executable = (bundle / "bin/mochi").string();
    std::ofstream(executable) << "#";

    EXPECT_TRUE(app_replaceable(std::nullopt, 4711));
    EXPECT_TRUE(app_replaceable((home.path() / "bin/mochi").string(), 4711)); // outside any ".app"
    EXPECT_TRUE(
        app_replaceable((home.path() / "x.APP/mochi").string(), 4711)); // the extension is case-sensitive
    EXPECT_TRUE(app_replaceable(executable, 4711));
    EXPECT_TRUE(std::filesystem::exists(executable));
    EXPECT_FALSE(std::filesystem::exists(apps / ".mochi-probe-4711"));

    if (::geteuid() != 0) { // root may rename in any folder
        ::chmod(apps.c_str(), 0555);
        EXPECT_FALSE(app_replaceable(executable, 4711));
        EXPECT_TRUE(std::filesystem::exists(executable));
        ::chmod(apps.c_str(), 0755);
    }
}

} // namespace
} // namespace mochi
