// How the installer replaces files: through a temporary file and a rename, behind symbolic links,
// keeping permission bits, never following a link planted at the temporary name, and leaving the
// target whole when the folder refuses the write.
#include "agent_home.h"
#include "agents/installer.h"
#include "core/result.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mochi {
namespace {

using namespace mochi::testing;

const AgentSpec& claude() {
    return agent_specs()[0];
}
constexpr std::string_view kExe = "/usr/local/bin/mochi";
const std::string kOriginal = "{\n  \"model\": \"opus\"\n}\n";

using WriteDocument = AgentHome;

TEST_F(WriteDocument, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    const fs::path real = home / "dotfiles/claude.json";
    write_bytes(real, kOriginal);
    fs::permissions(real, fs::perms(0640));
    fs::create_directories(home / ".claude");
    fs::create_symlink("../dotfiles/claude.json", claude_file());

    ASSERT_TRUE(link_agent(claude(), kExe));
    EXPECT_TRUE(fs::is_symlink(claude_file()));
    EXPECT_NE(read_bytes(real).find("--mochi-hook claude stop"), std::string::npos);
    EXPECT_EQ(mode_of(real), 0640u);
    EXPECT_EQ(read_bytes(home / ".claude/settings.json.mochi-backup"), kOriginal);
    EXPECT_FALSE(fs::is_symlink(home / ".claude/settings.json.mochi-backup"));
    EXPECT_FALSE(fs::exists(home / "dotfiles/claude.mochi-tmp"));

    ASSERT_TRUE(unlink_agent(claude()));
    EXPECT_TRUE(fs::is_symlink(claude_file()));
    EXPECT_EQ(read_bytes(real), kOriginal);
}

TEST_F(WriteDocument, PermissionBitsAreKeptAndNewFilesFollowTheMask) {
    const mode_t saved = ::umask(022);
    write_bytes(claude_file(), kOriginal);
    fs::permissions(claude_file(), fs::perms(0600));
    ASSERT_TRUE(link_agent(claude(), kExe));
    EXPECT_EQ(mode_of(claude_file()), 0600u);
    EXPECT_EQ(mode_of(home / ".claude/settings.json.mochi-backup"), 0600u);

    ASSERT_TRUE(link_agent(agent_specs()[1], kExe));
    EXPECT_EQ(mode_of(home / ".codex/hooks.json"), 0644u);
    EXPECT_EQ(mode_of(home / ".codex"), 0755u);
    ::umask(saved);
}

TEST_F(WriteDocument, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
    write_bytes(claude_file(), kOriginal);
    write_bytes(home / "victim", "keep me\n");
    fs::create_symlink(home / "victim", home / ".claude/settings.mochi-tmp");

    ASSERT_TRUE(link_agent(claude(), kExe));
    EXPECT_EQ(read_bytes(home / "victim"), "keep me\n");
    EXPECT_FALSE(fs::exists(home / ".claude/settings.mochi-tmp"));
    EXPECT_NE(read_bytes(claude_file()).find("--mochi-hook claude"), std::string::npos);

    write_bytes(home / ".codex/hooks.json", kOriginal);
    fs::create_symlink(home / "elsewhere", home / ".codex/hooks.mochi-tmp");
    ASSERT_TRUE(link_agent(agent_specs()[1], kExe));
    EXPECT_FALSE(fs::exists(home / "elsewhere"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / ".codex/hooks.mochi-tmp")));
}

// Runs `work` as an unprivileged user when we are root (root writes into read-only folders).
std::string run_without_privileges(Result<void> (*work)()) {
    if (::geteuid() != 0) {
        auto result = work();
        return result ? "ok" : result.error();
    }
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string answer = "could not drop privileges";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            auto result = work();
            answer = result ? "ok" : result.error();
        }
        (void)!::write(pipe_fds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    return answer;
}

TEST_F(WriteDocument, AReadOnlyFolderFailsWithTheSystemTextAndLeavesTheTargetAsItWas) {
    ASSERT_TRUE(link_agent(claude(), "/old/mochi")); // linked before, so no backup is due now
    const std::string before = read_bytes(claude_file());
    fs::permissions(home, fs::perms(0755));
    fs::permissions(claude_file(), fs::perms(0644));
    fs::permissions(home / ".claude", fs::perms(0555));

    const std::string denied = system_error_text(EACCES);
    EXPECT_EQ(run_without_privileges([] { return link_agent(claude(), kExe); }), denied);
    EXPECT_EQ(run_without_privileges([] { return unlink_agent(claude()); }), denied);
    EXPECT_EQ(read_bytes(claude_file()), before);
    EXPECT_FALSE(fs::exists(home / ".claude/settings.mochi-tmp"));
}

} // namespace
} // namespace mochi
