// Stop pressed in the launched program while the recording's disk hangs (a frozen file system,
// as a network or USB disk hangs): Stop returns at once, a key still opens a window while the
// disk is frozen, the messages window says the recording is still being written, and a quit
// then saves everything else before it waits for the disk, saying what it waits for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "LaunchedController.h"
#include "app/AppSettingsFiles.h"
#include "core/DebugLogger.h"
#include "recording/OutputDataReader.h"
#include "shell/RecordingWindows.h"
#include "shell/ShellWindows.h"
#include "support/FileText.h"
#include "support/FrozenDisk.h"
#include "support/PrivateXServer.h"
#include "support/TempHome.h"
#include "ui/PanelWindow.h"

// Last: Xlib's macros (None, Bool) would break other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::fileText;

// Ctrl and a key typed into `window` through the X server, as a keyboard types them.
void typeControlKey(QWidget& window, KeySym key)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    XSetInputFocus(display, Window(window.winId()), RevertToParent, CurrentTime);
    XSync(display, False);
    test::pumpUntil([&] { return QApplication::activeWindow() == &window; }, 5s);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, control, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XTestFakeKeyEvent(display, control, False, 0);
    XSync(display, False);
    XCloseDisplay(display);
}

class RecordingStopInProgram : public test::LaunchedController {
protected:
    void SetUp() override
    {
        // The keys typed here must reach no other test program.
        test::useOwnXServerForKeys(QCoreApplication::instance() != nullptr);
        LaunchedController::SetUp();
    }
};

TEST_F(RecordingStopInProgram, StopOnAFrozenDiskLeavesTheWindowsAnsweringAndTheQuitSaysWhatItWaitsFor)
{
    test::FrozenDisk disk(30s);
    if (std::optional<std::string> why = disk.mount(test::TempHome::path() / "frozen")) GTEST_SKIP() << *why;
    DebugLogger::cleanUpDebugLogger();  // a log of this test's own, read below
    launch();
    ShellWindows* shell = controller->shellWindows();
    ASSERT_TRUE(shell && shell->mainWindow() && shell->mediaWindow());
    RecordingWindows& recording = *controller->recordingWindows();
    const std::string path = (test::TempHome::path() / "frozen" / "set.PrasketPerformance").string();
    recording.showRecordWindow(path);
    recording.onRecord();
    ASSERT_TRUE(recording.isRecording());
    // The frames reach the file before the disk hangs.
    ASSERT_TRUE(test::pumpUntil([&] { return fs::exists(path) && fs::file_size(path) > 1000; }, 30s));
    ASSERT_TRUE(disk.freeze());

    const auto pressed = std::chrono::steady_clock::now();
    recording.onStopRecording();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1s) << "Stop waited for the disk";
    EXPECT_NE(recording.recordingWindow(), nullptr) << "the window closed as if the file were written";

    // Ctrl+4 opens the media window while the disk is still frozen.
    QWidget& media = *shell->mediaWindow();
    ASSERT_FALSE(media.isVisible());
    for (int attempt = 0; attempt < 3 && !media.isVisible(); ++attempt) {
        typeControlKey(*shell->mainWindow(), XK_4);
        test::pumpUntil([&] { return media.isVisible(); }, 10s);
    }
    EXPECT_TRUE(media.isVisible()) << "Ctrl+4 did not open the media window";
    shell->onMessages();
    const auto* messages = shell->messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(messages);
    EXPECT_TRUE(test::pumpUntil(
        [&] { return messages->toPlainText().contains(QString::fromStdString(path + " is still being written")); },
        10s))
        << messages->toPlainText().toStdString();

    // Quit while the disk is still frozen: the other files are saved, and the log says what the
    // quit waits for, before the disk answers again.
    const std::string mediaBank = AppSettingsFiles::pathForMediaBank();
    fs::remove(mediaBank);
    const std::string log = DebugLogger::sharedDebugLogger()->logPath();
    std::atomic<bool> waitingSaid{false};
    std::atomic<bool> savedBeforeThaw{false};
    std::thread diskAnswers([&] {
        for (auto waited = 0ms; waited < 20s && !waitingSaid; waited += 50ms) {
            waitingSaid = fileText(log).find("Waiting for the disk to take the last data of the recording:\n" + path) !=
                          std::string::npos;
            if (!waitingSaid) std::this_thread::sleep_for(50ms);
        }
        savedBeforeThaw = fs::exists(mediaBank);
        disk.thaw();
    });
    controller->applicationWillTerminate();
    diskAnswers.join();
    EXPECT_TRUE(waitingSaid) << fileText(log);
    EXPECT_TRUE(savedBeforeThaw) << "the quit waited for the recording before it saved the rest";
    EXPECT_FALSE(disk.thawedByWatchdog());
    EXPECT_NE(fileText(log).find("The recordings are written."), std::string::npos);
    OutputDataReader reader;
    EXPECT_EQ(reader.readFile(path), std::nullopt);
    EXPECT_GT(reader.duration(), 0.0);
}

}  // namespace
}  // namespace prasket
