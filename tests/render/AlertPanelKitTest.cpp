// Alerts: their texts, hand-over to the installed presenter without waiting, and the exit of a
// fatal alert with a failure status.
#include <gtest/gtest.h>

#include <thread>

#include "AlertCapture.h"

namespace prasket::test {
namespace {

TEST(Alerts, FunctionsHandTheirTextsToThePresenter)
{
    // The capture's presenter only stores each alert, so both AndExit calls return here and the
    // calls after them still run.
    AlertCapture capture;
    DisplayAlert("T1", "plain");
    DisplayAlertAndExit("T2", "fatal");
    DisplayAlertWithError("T3", "Could not open", -50);
    DisplayAlertWithErrorAndExit("T4", "Bad", 7);
    // Stops the test on a wrong count, because the loop below would index past the end of a
    // shorter list.
    ASSERT_EQ(capture.alerts.size(), 4u);
    // The error variants append the code to the message: "Bad" with 7 becomes "Bad. Error = 7".
    const Alert expected[] = {
        {"T1", "plain", false},
        {"T2", "fatal", true},
        {"T3", "Could not open. Error = -50", false},
        {"T4", "Bad. Error = 7", true},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(capture.alerts[i].title, expected[i].title);
        EXPECT_EQ(capture.alerts[i].message, expected[i].message);
        EXPECT_EQ(capture.alerts[i].exitOnError, expected[i].exitOnError);
    }
}

TEST(Alerts, PanelKitFillsMissingTextsAndChoosesByExitFlag)
{
    AlertCapture capture;
    AlertPanelKit::withTitle(std::nullopt, std::nullopt, false)->displayAlertPanel();
    AlertPanelKit::withTitle("OpenGL FBO Kit", "Failure Allocating Memory For FBO Attributes", true)
        ->displayAlertPanel();
    AlertPanelKit("Kit", "Lost", true).displayAlertPanelWithError(-50);
    ASSERT_EQ(capture.alerts.size(), 3u);
    EXPECT_EQ(capture.alerts[0].title, "Alert From the Application or a Toolkit");
    // The fallback wording is compared exactly, and the death test below looks for it too, so a
    // change must reach both.
    EXPECT_EQ(capture.alerts[0].message, "Unkown Condition");
    EXPECT_FALSE(capture.alerts[0].exitOnError);
    EXPECT_EQ(capture.alerts[1].title, "OpenGL FBO Kit");
    EXPECT_TRUE(capture.alerts[1].exitOnError);
    EXPECT_EQ(capture.alerts[2].message, "Lost. Error = -50");
    EXPECT_TRUE(capture.alerts[2].exitOnError);
}

TEST(Alerts, AlertFromAnotherThreadReachesThePresenterOnThatThread)
{
    AlertCapture capture;
    std::thread::id presentedOn;
    // Replaces the capture's own presenter, so capture.alerts stays empty; the capture's
    // destructor still removes this lambda, which refers to a local.
    setAlertPresenter([&](const Alert&) { presentedOn = std::this_thread::get_id(); });
    std::thread renderThread([] { DisplayAlertAndExit("Render", "gone"); });
    // Read before the join, since a joined thread no longer has its id.
    const std::thread::id renderId = renderThread.get_id();
    renderThread.join();  // would hang if the alert waited for this (the "main") thread
    EXPECT_EQ(presentedOn, renderId);
}

TEST(AlertsDeathTest, DefaultPresenterEndsAFatalAlertWithAFailureStatus)
{
    setAlertPresenter({});
    // The statement runs in a child process, so the exit spares the test program; the last
    // argument is a pattern sought in the child's stderr.
    EXPECT_EXIT(DisplayAlertAndExit("OpenGL FBO Toolkit", "OpenGL framebuffer unsupported! Choose different format."),
                ::testing::ExitedWithCode(kAlertExitStatus),
                "OpenGL FBO Toolkit: OpenGL framebuffer unsupported! Choose different format.");
    EXPECT_EXIT(AlertPanelKit(std::nullopt, std::nullopt, true).displayAlertPanel(),
                ::testing::ExitedWithCode(kAlertExitStatus), "Unkown Condition");
}

TEST(Alerts, DefaultPresenterWritesANonFatalAlertAndReturns)
{
    setAlertPresenter({});
    ::testing::internal::CaptureStderr();
    DisplayAlertWithError("OpenGL Info", "Odd", 3);
    // Compares everything written to stderr, including the newline; reaching this line shows that
    // the presenter returned.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Alert] OpenGL Info: Odd. Error = 3\n");
}

}  // namespace
}  // namespace prasket::test
