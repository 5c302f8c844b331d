// The program launched in-process with its output full screen, on an X server of the test's own
// (it reads the server's stacking order and types real keys): the quit question and an alert of the
// render engine open in front of the output and take the keyboard, with a window manager
// (openbox, started by the test) and without one. Under the output they took every key while
// the performer could not see them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "LaunchedController.h"
#include "TestMediaSources.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "platform/WindowLevel.h"
#include "render/AlertPanelKit.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/ChildProcess.h"
#include "support/PrivateXServer.h"
#include "ui/OutputWindow.h"

// Xlib's macros break other headers: last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XWindowQueries.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

class QuestionsOverFullScreen : public test::OwnXServer<test::LaunchedController> {
protected:
    void SetUp() override
    {
        test::OwnXServer<test::LaunchedController>::SetUp();
        if (IsSkipped()) return;
        _display = XOpenDisplay(nullptr);
        ASSERT_TRUE(_display);
    }
    void TearDown() override
    {
        test::OwnXServer<test::LaunchedController>::TearDown();
        // After the program's windows are gone, so that they never go back to a bare server.
        test::stopProcess(_windowManager);
        if (_display) XCloseDisplay(_display);
    }

    // Openbox on the test's server, stopped by its id at the end of the test.
    void startWindowManager()
    {
        if (!test::onOwnXServer()) GTEST_SKIP() << "no X server of the test's own to run a window manager on";
        if (QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "openbox is not installed (scripts/install-deps)";
        _windowManager = test::spawnProcess({"openbox", "--sm-disable"});
        ASSERT_GT(_windowManager, 0);
        ASSERT_TRUE(pumpUntil([] { return platform::windowManagerRuns(); }, 20s)) << "openbox did not start";
    }
    void requireNoWindowManager()
    {
        if (platform::windowManagerRuns()) GTEST_SKIP() << "a window manager runs on the test's X server";
    }

    // Launched with deck A playing (so that quitting asks) and the output full screen.
    void launchFullScreen()
    {
        test::registerTestSources();
        ASSERT_NO_FATAL_FAILURE(launch());
        Deck& deck = *controller->deckManager()->deck(0);
        deck.loadMedia(std::string("/media/playing.tready"));
        ASSERT_TRUE(pumpUntil([&] { return deck.mediaSource() != nullptr; }, 10s));
        deck.play(true, true);
        controller->doFullscreen();
        QWidget& output = *controller->outputWindow();
        QWidget* main = controller->shellWindows()->windowManager().principalWindow();
        ASSERT_TRUE(main && main->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return above(output, *main); }, 20s)) << "the output is not in front";
        ASSERT_TRUE(framesAdvance());
    }

    // Whether `upper` lies above `lower` in the server's order of top-level windows (the window
    // manager's frames, where it holds the windows in frames).
    bool above(const QWidget& upper, const QWidget& lower)
    {
        const int upperPlace = test::topLevelStackingIndex(_display, Window(upper.winId()));
        const int lowerPlace = test::topLevelStackingIndex(_display, Window(lower.winId()));
        return upperPlace >= 0 && lowerPlace >= 0 && upperPlace > lowerPlace;
    }
    bool hasKeyboard(const QWidget& window)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(_display, &focus, &revert);
        return focus == Window(window.winId());
    }
    // Return typed on the keyboard, to whichever window has it.
    void typeReturn()
    {
        const KeyCode code = XKeysymToKeycode(_display, XK_Return);
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        XSync(_display, False);
    }

    // While `box` waits for its answer: it lies in front of the output and has the keyboard, also
    // once another of the program's windows is shown (the full-screen output is put back in front
    // of such a window); then Return answers it. A box that is not answered by the key is closed
    // by a click, so that a failure does not hold the test.
    void checkInFrontAndAnswerByKey(QMessageBox& box, const char* what)
    {
        SCOPED_TRACE(what);
        QWidget& output = *controller->outputWindow();
        EXPECT_TRUE(pumpUntil([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }, 20s));
        EXPECT_TRUE(pumpUntil([&] { return above(box, output); }, 10s)) << "opened under the full-screen output";
        EXPECT_TRUE(pumpUntil([&] { return hasKeyboard(box); }, 10s)) << "it does not have the keyboard";

        QWidget& messages = *controller->shellWindows()->messagesWindow();
        messages.show();
        EXPECT_TRUE(pumpUntil([&] { return above(output, messages); }, 10s)) << "the panel lies over the output";
        EXPECT_TRUE(pumpUntil([&] { return above(box, output); }, 10s)) << "sent under the output by a panel";

        if (hasKeyboard(box)) typeReturn();
        if (!pumpUntil([&] { return !box.isVisible(); }, 10s)) {
            ADD_FAILURE() << "Return did not answer it";
            box.buttons().front()->click();  // No, or the alert's OK
        }
        messages.hide();
    }

    // Runs `check` on the first modal box that shows, from within the box's own loop (it waits
    // there for its answer).
    void onceABoxShows(std::function<void(QMessageBox&)> check)
    {
        _watcher = std::make_unique<QTimer>();
        _watcher->setInterval(20);
        QObject::connect(_watcher.get(), &QTimer::timeout, [this, check] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !_watcher->isActive()) return;
            _watcher->stop();
            check(*box);
            _boxesChecked++;
        });
        _watcher->start();
    }

    // The quit question, checked and answered by the key: Return takes its default, No.
    void askToQuit()
    {
        onceABoxShows([this](QMessageBox& box) {
            EXPECT_EQ(box.text(), "Media playing is still playing");
            checkInFrontAndAnswerByKey(box, "the quit question");
        });
        EXPECT_FALSE(controller->applicationShouldTerminate()) << "Return did not answer No";
        EXPECT_EQ(_boxesChecked, 1) << "no question was asked";
    }

    // An alert raised on another thread, as the render engine raises them while it draws.
    void raiseAlert()
    {
        onceABoxShows([this](QMessageBox& box) {
            EXPECT_EQ(box.text(), "A shader could not be built");
            checkInFrontAndAnswerByKey(box, "the alert");
        });
        std::thread([] { DisplayAlert("OpenGL Shader Kit", "A shader could not be built"); }).join();
        EXPECT_TRUE(pumpUntil([&] { return _boxesChecked == 2 && !QApplication::activeModalWidget(); }, 60s))
            << "the alert is not shown";
    }

    Display* _display = nullptr;
    pid_t _windowManager = -1;
    std::unique_ptr<QTimer> _watcher;
    int _boxesChecked = 0;
};

TEST_F(QuestionsOverFullScreen, TheyOpenInFrontAndTakeTheKeysWithAWindowManager)
{
    ASSERT_NO_FATAL_FAILURE(startWindowManager());
    ASSERT_NO_FATAL_FAILURE(launchFullScreen());
    ASSERT_NO_FATAL_FAILURE(askToQuit());
    ASSERT_NO_FATAL_FAILURE(raiseAlert());
    EXPECT_TRUE(framesAdvance());
}

TEST_F(QuestionsOverFullScreen, TheyOpenInFrontAndTakeTheKeysWithoutAWindowManager)
{
    ASSERT_NO_FATAL_FAILURE(requireNoWindowManager());
    ASSERT_NO_FATAL_FAILURE(launchFullScreen());
    ASSERT_NO_FATAL_FAILURE(askToQuit());
    ASSERT_NO_FATAL_FAILURE(raiseAlert());
    EXPECT_TRUE(framesAdvance());
}

}  // namespace
}  // namespace prasket
