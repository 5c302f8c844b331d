// The main of every test program: each test runs inside a fresh temporary home folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempHome.h"

namespace {

class TempHomeListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override
    {
        prasket::test::TempHome::enter(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const testing::TestInfo&) override { prasket::test::TempHome::leave(); }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Mesa's software rasteriser starts one thread per core for every context; many test
    // programs run at once, so keep each one small.
    setenv("LP_NUM_THREADS", "2", 0);
    // Mesa keeps its shader cache under XDG_CACHE_HOME, which each test replaces.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
    return RUN_ALL_TESTS();
}
