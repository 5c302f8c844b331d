// One test of this test program run in a child process of its own, for the tests whose failure
// may abort the program (a source made without a GL context aborts inside libepoxy): the parent
// sees an abort as such, with what the child wrote. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempHome.h"

namespace prasket::test {

// Runs the test `filter` names (a disabled one too) in a child and fails the calling test unless
// the child ended with the status 0 and said that one test passed.
inline void expectChildTestPasses(const std::string& filter)
{
    const std::string output = (TempHome::path() / "child.txt").string();
    pid_t child =
        spawnProcess({"/proc/self/exe", "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"}, output);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(output);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the child died of signal " << WTERMSIG(status) << ":\n" << written;
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    written.find("[  PASSED  ] 1 test") != std::string::npos)
            << written;
}

}  // namespace prasket::test
