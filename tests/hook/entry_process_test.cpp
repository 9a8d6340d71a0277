// The `mochi` entry as a process: handing the desktop role to the sibling executable.
#include "core/file_io.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class Entry : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/mochi-entry-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        m_folder = folder;
        ASSERT_EQ(std::system(("cp '" MOCHI_EXE "' '" + m_folder + "/mochi'").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }
    std::string m_folder;
};

TEST_F(Entry, DesktopRoleExecsTheSiblingWithOwnPath) {
    const std::string sibling = m_folder + "/mochi-desktop";
    std::ofstream(sibling) << "#!/bin/sh\necho \"desktop $# [$1]\"\nexit 7\n";
    ::chmod(sibling.c_str(), 0755);
    // Whatever follows an unknown option, the desktop role gets only mochi's own path.
    for (const char* args :
         {"", " --MOCHI-HOOK claude stop", " --mochi-hook=claude start x", " --agent-link-tests"}) {
        Outcome outcome = run(m_folder + "/mochi" + args);
        EXPECT_EQ(outcome.status, 7) << args;
        EXPECT_EQ(outcome.output, "desktop 1 [" + m_folder + "/mochi]\n") << args;
    }
}

TEST_F(Entry, MissingDesktopExecutableFailsWith101) {
    Outcome outcome = run(m_folder + "/mochi");
    EXPECT_EQ(outcome.status, 101);
    EXPECT_EQ(outcome.output.rfind("모찌를 시작하지 못했다", 0), 0u) << outcome.output;
    EXPECT_NE(outcome.output.find("mochi-desktop"), std::string::npos) << outcome.output;
}

TEST_F(Entry, RelayWithClosedStandardStreams) {
    // Nothing to read, nowhere to print, and still a clean exit.
    Outcome outcome = run("{ HOME='" + m_folder + "' '" + m_folder +
                          "/mochi' --mochi-hook claude start <&- >&- 2>&-; echo $?; }");
    EXPECT_EQ(outcome.output, "0\n");
}

TEST(Linking, MochiLinksNoGuiLibrary) {
    Outcome outcome = run("ldd '" MOCHI_EXE "'");
    for (const char* library : {"gtk", "gdk", "webkit", "ayatana", "keybinder", "X11"})
        EXPECT_EQ(outcome.output.find(library), std::string::npos) << library << "\n" << outcome.output;
}

} // namespace

TEST_F(Entry, VersionAndHelpPrintAndNeverStartThePet) {
    const std::string sibling = m_folder + "/mochi-desktop";
    std::ofstream(sibling) << "#!/bin/sh\necho desktop started\nexit 7\n";
    ::chmod(sibling.c_str(), 0755);
    struct Case {
        const char* args;
        const char* expected_start;
        const char* also_contains;
    };
    const Case cases[] = {
        {" --version", "mochi 0.", "\n"},
        {" --help", "Usage: mochi", "MOCHI_DEBUG_DIR"},
        {" -h extra words", "Usage: mochi", "--mochi-hook"},
    };
    for (const auto& c : cases) {
        Outcome outcome = run(m_folder + "/mochi" + c.args);
        EXPECT_EQ(outcome.status, 0) << c.args;
        EXPECT_EQ(outcome.output.rfind(c.expected_start, 0), 0u) << c.args << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.also_contains), std::string::npos) << c.args;
        EXPECT_EQ(outcome.output.find("desktop started"), std::string::npos) << c.args;
    }
}
