// A movie export killed (SIGKILL) in the middle leaves its partial movie, which has no index and
// does not play; the next launch removes it and the messages window says which export did not
// finish. The export runs in a child process of this test program (the DISABLED_ case, started by
// the test), killed while it writes.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/wait.h>

#include "LaunchedController.h"
#include "platform/StandardPaths.h"
#include "recording/ExportFrameSource.h"
#include "recording/MovieExporter.h"
#include "shell/ShellWindows.h"
#include "support/FileText.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"
#include "ui/MessagesWindow.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::fileText;

constexpr const char* kNoteVariable = "PRASKET_TEST_EXPORT_NOTE";
constexpr const char* kMovieVariable = "PRASKET_TEST_EXPORT_MOVIE";

// An hour of 64 x 48 frames of noise (which compresses little, so the movie grows quickly), a
// few milliseconds each: an export that is still running when it is killed.
class SlowNoiseFrames : public ExportFrameSource {
public:
    bool isTimeValid(double time) const override { return time <= 3600.0; }
    void resetForNewPass() override {}
    bool renderForTime(double, uint8_t* imageBuffer) override
    {
        for (size_t at = 0; at < size_t(64) * 2 * 48; ++at)
            imageBuffer[at] = uint8_t((_noise = _noise * 1664525u + 1013904223u) >> 24);
        std::this_thread::sleep_for(5ms);
        return true;
    }
    bool shouldStop() const override { return false; }
    double progress() const override { return 0.0; }

private:
    uint32_t _noise = 1;
};

// The child: exports into the movie the parent names, noted where the parent's program looks.
TEST(KilledExportChild, DISABLED_ExportsUntilKilled)
{
    const char* note = std::getenv(kNoteVariable);
    const char* movie = std::getenv(kMovieVariable);
    if (!note || !movie) GTEST_SKIP() << "started by KilledExport";
    MovieExporter::Request request;
    request.path = movie;
    request.endTime = 3600.0;
    request.width = 64;
    request.height = 48;
    request.unfinishedNotePath = note;
    SlowNoiseFrames frames;
    MovieExporter().run(request, frames);
    ADD_FAILURE() << "the export ended before it was killed";
}

using KilledExport = test::LaunchedController;

TEST_F(KilledExport, ThePartialMovieIsGoneAfterTheNextLaunchAndTheMessagesWindowNamesIt)
{
    const fs::path movie = test::TempHome::path() / "Encore.mov";
    const fs::path partial = movie.string() + ".exporting";
    fs::create_directories(platform::settingsFolder());
    const std::string note = platform::settingsFolder() + "/UnfinishedExport.txt";
    // The child's own home goes inside this test's, and with it.
    const fs::path childTemporary = test::TempHome::path() / "child-tmp";
    fs::create_directories(childTemporary);
    const std::string temporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", childTemporary.c_str(), 1);
    setenv(kNoteVariable, note.c_str(), 1);
    setenv(kMovieVariable, movie.c_str(), 1);
    pid_t child = test::spawnProcess({"/proc/self/exe", "--gtest_filter=KilledExportChild.DISABLED_ExportsUntilKilled",
                                      "--gtest_also_run_disabled_tests"},
                                     (test::TempHome::path() / "child.txt").string());
    unsetenv(kNoteVariable);
    unsetenv(kMovieVariable);
    if (temporary.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", temporary.c_str(), 1);
    ASSERT_GT(child, 0);
    // Killed once the movie is well under way.
    bool writing = false;
    for (auto waited = 0ms; waited < 60s && !writing; waited += 50ms) {
        std::error_code missing;  // answers the largest size for a file not made yet
        const uintmax_t size = fs::file_size(partial, missing);
        writing = !missing && size > 16384 && fs::exists(note);
        if (!writing) std::this_thread::sleep_for(50ms);
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing) << "the export never got under way";  // the child's output is in child.txt
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the export ended with " << status;
    ASSERT_TRUE(fs::exists(partial)) << fileText((test::TempHome::path() / "child.txt").string());

    launch();
    EXPECT_FALSE(fs::exists(partial)) << "the partial movie is still there";
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_FALSE(fs::exists(note));
    ShellWindows* shell = controller->shellWindows();
    ASSERT_TRUE(shell);
    shell->onMessages();
    const auto* messages = shell->messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(messages);
    const QString said = QString::fromStdString("The export of " + movie.string() + " did not finish");
    EXPECT_TRUE(test::pumpUntil([&] { return messages->toPlainText().contains(said); }, 30s))
        << messages->toPlainText().toStdString();
}

}  // namespace
}  // namespace prasket
