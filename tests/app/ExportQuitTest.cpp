// Quitting while a recording is exported: a termination signal (a logout's SIGTERM, a
// terminal's SIGINT or SIGHUP) stops the export as its Cancel does and ends the program's event
// loop within seconds with the status 0, leaving no partial movie; Ctrl+Q in the Exporting
// window asks first, and agreed, does the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "ExportPerformer.h"
#include "LaunchedController.h"
#include "app/ExportWindows.h"
#include "app/TerminationSignals.h"
#include "support/MediaFixtures.h"
#include "support/DeckRecording.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

class ExportQuitTest : public test::LaunchedController {
protected:
    void TearDown() override
    {
        releaseTerminationSignals();
        test::LaunchedController::TearDown();
    }
};

std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(ExportQuitTest, ASignalOrAnAgreedCtrlQStopsTheExportAndQuitsWithoutAPartialMovie)
{
    launch();
    const std::filesystem::path folder = test::TempHome::path() / "export-quit";
    std::filesystem::create_directories(folder);
    const std::string clip = (folder / "clip.mov").string(), recording = (folder / "show.PrasketPerformance").string();
    ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=2", "-c:v",
                                "mjpeg", "-q:v", "3", clip}),
              0);
    // Long enough that its export is still running when the quit comes.
    test::writeDeckRecording(recording, clip, 120.0, 64, 48);
    const std::set<std::string> before = filesIn(folder);

    struct Case {
        const char* name;
        int signal;          // 0: Ctrl+Q in the Exporting window
        const char* answer;  // to the question Ctrl+Q asks
    };
    const Case cases[] = {{"SIGTERM", SIGTERM, nullptr},
                          {"SIGINT", SIGINT, nullptr},
                          {"SIGHUP", SIGHUP, nullptr},
                          {"Ctrl+Q", 0, "Stop Export and Quit"},
                          {"Ctrl+Q, then on", 0, "Continue Export"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catchTerminationSignals();
        quitOnTerminationSignals(*qApp);
        setTerminationStopAction([this] { controller->stopForTermination(); });
        const std::string movie = (folder / (std::string(c.name) + ".mov")).string();

        bool quitSent = false, exportReturned = false;
        std::string question;
        QElapsedTimer sinceQuit;
        test::ExportPerformer performer(recording, movie, [&](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                question = box->text().toStdString();
                for (QAbstractButton* button : box->buttons())
                    if (c.answer && button->text() == c.answer)
                        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            } else if (auto* exporting = dynamic_cast<ExportingWindow*>(widget); exporting && !quitSent) {
                quitSent = true;
                sinceQuit.start();
                if (c.signal) {
                    ::kill(getpid(), c.signal);
                } else {
                    QMetaObject::invokeMethod(
                        exporting,
                        [exporting] {
                            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
                            QApplication::sendEvent(exporting, &press);
                        },
                        Qt::QueuedConnection);
                }
            }
        });
        performer.start();
        // A quit that is held would end the loop with 99.
        const int status = test::execWithin(180s, [&] {
            controller->exportARecording();
            exportReturned = true;
            // The export went on to its end, and the program with it.
            if (!c.signal && std::string(c.answer) == "Continue Export") QCoreApplication::exit(0);
        });
        performer.stop();
        releaseTerminationSignals();

        ASSERT_TRUE(quitSent) << "the export never ran";
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(exportReturned);
        EXPECT_FALSE(controller->isExportWindowOpen());
        EXPECT_EQ(question, c.signal ? "" : "A movie is being exported");
        if (c.signal || std::string(c.answer) != "Continue Export") {
            EXPECT_LT(sinceQuit.elapsed(), 20000) << "the quit waited for the export";
            EXPECT_EQ(filesIn(folder), before) << "a partial movie was left";
        } else {
            EXPECT_TRUE(std::filesystem::exists(movie)) << "the export did not go on";
            std::filesystem::remove(movie);
        }
        EXPECT_TRUE(framesAdvance()) << "the live output did not come back";
    }
}

}  // namespace
}  // namespace prasket
