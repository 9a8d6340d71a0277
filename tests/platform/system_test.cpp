// The system calls every role shares: the executable's own path and random tokens.
#include "platform/executable.h"
#include "platform/random_token.h"

#include <gtest/gtest.h>
#include <set>

namespace mochi {
namespace {

TEST(RunningExecutablePath, NamesThisTestProgram) {
    auto path = running_executable_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->front(), '/');
    EXPECT_EQ(path->substr(path->rfind('/') + 1), "platform_system_tests");
}

TEST(RandomToken, IsFreshLowerCaseHexOfTheAskedLength) {
    std::set<std::string> seen;
    for (std::size_t bytes : {8u, 16u, 32u}) {
        auto token = random_token(bytes);
        ASSERT_TRUE(token);
        EXPECT_EQ(token->size(), 2 * bytes);
        EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
        EXPECT_TRUE(seen.insert(*token).second);
    }
    EXPECT_NE(*random_token(16), *random_token(16));
}

} // namespace
} // namespace mochi
