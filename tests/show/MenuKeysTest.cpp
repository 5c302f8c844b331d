// The menus' key equivalents typed in the control window of the real program, on an X server of
// the test's own: the main window and then the output are hidden, both come back, and after
// hiding both again Ctrl+Q there still quits the program with status 0. Before, once both were
// hidden no window held the menus' actions and no key answered.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

#include "ShowFixture.h"
#include "support/PlatraSimulator.h"
#include "support/PrivateXServer.h"

#include <X11/keysym.h>

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xServer.start("1280x800x24")) GTEST_SKIP() << "Xvfb did not start";
        desk = std::make_unique<ShowDesk>();
        ASSERT_TRUE(desk->open());
        PlatraSimulator::useLinkEnvironment();
    }
    void TearDown() override
    {
        if (HasFailure() && program) std::cerr << "program output:\n" << program->output() << "\n";
        program.reset();
    }
    // Ctrl and the key typed once into the control window; whether the window then shows as asked.
    bool toggled(unsigned long keysym, const char* title, bool shown)
    {
        return desk->typeControlKey(kControl, keysym) && desk->waitFor(title, shown, 20s);
    }

    PrivateXServer xServer;
    std::unique_ptr<ShowDesk> desk;
    std::unique_ptr<ShowProgram> program;
};

TEST_F(MenuKeys, TheControlWindowAnswersTheMenusKeysWhileTheMainWindowAndTheOutputAreHidden)
{
    ASSERT_NO_FATAL_FAILURE(launchProgram(*desk, program));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(toggled(XK_1, kMain, false)) << "Ctrl+1 hides the main window";
        ASSERT_TRUE(toggled(XK_2, kOutput, false)) << "Ctrl+2 hides the output";
        if (round == 1) break;
        ASSERT_TRUE(toggled(XK_1, kMain, true)) << "Ctrl+1 brings the main window back";
        ASSERT_TRUE(toggled(XK_2, kOutput, true)) << "Ctrl+2 brings the output back";
    }
    // Only the control window shows now.
    ASSERT_TRUE(desk->typeControlKey(kControl, XK_q, false));
    EXPECT_EQ(program->waitForExit(60s), 0) << "Ctrl+Q in the control window quits";
}

}  // namespace
}  // namespace prasket::test
