// A throw-away agent home under /tmp for installer tests: MOCHI_AGENT_HOME points at it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace mochi::testing {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

inline ino_t inode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_ino;
}

class AgentHome : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mochi-agents-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        ::setenv("MOCHI_AGENT_HOME", pattern, 1);
    }
    void TearDown() override {
        ::unsetenv("MOCHI_AGENT_HOME");
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(home, ignored))
            if (entry.is_directory(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(home, ignored);
    }

    fs::path claude_file() const { return home / ".claude/settings.json"; }
    fs::path codex_file() const { return home / ".codex/hooks.json"; }

    fs::path home;
};

} // namespace mochi::testing
