// Console lines: long texts (shader sources, info logs) arrive whole, and once-only lines are
// written once per category and key.
#include <gtest/gtest.h>

#include <string>

#include "kit/ConsoleLog.h"

namespace prasket::test {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST(ConsoleLog, LongTextIsWrittenWhole)
{
    const std::string source(5000, 'x');
    CaptureStderr();
    ConsoleLog("WARNING: Failed to compile shader!\n%s", source.c_str());
    EXPECT_EQ(GetCapturedStderr(), "WARNING: Failed to compile shader!\n" + source + "\n");
}

TEST(ConsoleLog, OnceOnlyLinesAreKeyedByCategoryAndKey)
{
    CaptureStderr();
    EXPECT_TRUE(ConsoleLogOnce("uniform", "gain", "missing %s", "gain"));
    EXPECT_FALSE(ConsoleLogOnce("uniform", "gain", "missing %s", "gain"));
    EXPECT_TRUE(ConsoleLogOnce("attribute", "gain", "other %s", "gain"));
    EXPECT_TRUE(ConsoleLogOnce("uniform", "gain2", "missing %s", "gain2"));
    EXPECT_EQ(GetCapturedStderr(), "missing gain\nother gain\nmissing gain2\n");
}

}  // namespace
}  // namespace prasket::test
