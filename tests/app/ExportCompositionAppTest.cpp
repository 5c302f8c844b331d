// The launched program exports, through "Export a Recording..." and its windows, a recording in
// which deck B played a composition from the start and a clip replaced it later, with deck A
// playing a clip throughout: the export runs to its end and ffmpeg decodes the composition's
// colour from the movie's frames. A composition made without a GL context aborts the program, so
// the program runs in a child process (this test program), whose end is looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LaunchedController.h"
#include "app/ExportWindows.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingSession.h"
#include "render/RenderAttributes.h"
#include "support/ChildProcess.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kProbeWidth = 16, kProbeHeight = 9;
constexpr double kSeconds = 1.5, kCompositionUntil = 1.0;

// Deck A plays `clip` all along; deck B plays `composition` until kCompositionUntil, then `clip`;
// the crossfader is over at deck B.
void writeRecording(const std::string& path, const std::string& clip, const std::string& composition)
{
    OutputDataRecorder recorder;
    recorder.beginRecordingToFile(path);
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    session->numSampleChannels = 8;
    session->width = 64;
    session->height = 48;
    recorder.addObjectToQueue(session);
    const double origin = 100.0;
    for (int frame = 0; frame <= int(kSeconds * 60); ++frame) {
        const double time = frame / 60.0;
        auto state = std::make_shared<RenderAttributes>(2);
        state->transitionAttributes()->renderTime = origin + time;
        state->transitionAttributes()->mix = 1.0f;
        for (unsigned deck = 0; deck < 2; ++deck) {
            RenderChannelAttributes* channel = state->channelAttributes(deck);
            channel->mediaTime = channel->mediaRenderTime = time;
            channel->mix = 1.0f;
            channel->velocity = 1.0f;
        }
        recorder.addObjectToQueue(state);
        recorder.setMediaPath(clip, 0, origin + time);
        recorder.setMediaPath(time < kCompositionUntil ? composition : clip, 1, origin + time);
    }
    recorder.finishRecording();
}

// The centre colour of every frame of the movie, as the ffmpeg command line decodes it.
std::vector<std::array<int, 3>> movieCentres(const fs::path& movie)
{
    const fs::path raw = movie.string() + ".rgb";
    EXPECT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-vf",
                                "scale=" + std::to_string(kProbeWidth) + ":" + std::to_string(kProbeHeight), "-f",
                                "rawvideo", "-pix_fmt", "rgb24", raw.string()}),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t frameBytes = size_t(kProbeWidth) * kProbeHeight * 3;
    const size_t centre = (size_t(kProbeHeight / 2) * kProbeWidth + kProbeWidth / 2) * 3;
    std::vector<std::array<int, 3>> centres;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        centres.push_back({bytes[at + centre], bytes[at + centre + 1], bytes[at + centre + 2]});
    return centres;
}

class ExportCompositionApp : public test::LaunchedController {};

// The export as the performer runs it, in the child process.
TEST_F(ExportCompositionApp, DISABLED_ExportInTheProgram)
{
    launch();
    const fs::path folder = test::TempHome::path() / "export-composition";
    fs::create_directories(folder);
    const std::string clip = (folder / "red.mov").string(), composition = (folder / "green.fs").string();
    const std::string recording = (folder / "show.PrasketPerformance").string(), movie = (folder / "show.mov").string();
    ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xDC1414:s=64x48:r=30:d=3",
                                "-c:v", "mjpeg", "-q:v", "3", clip}),
              0);
    std::ofstream(composition) << "/*{}*/\nvoid main() { gl_FragColor = vec4(0.125, 0.875, 0.125, 1.0); }\n";
    writeRecording(recording, clip, composition);

    bool exportClicked = false, exportReturned = false;
    QTimer performer;
    QObject::connect(&performer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) continue;
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                const bool opening = dialog->acceptMode() == QFileDialog::AcceptOpen;
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(opening ? recording : movie));
                static_cast<QDialog*>(dialog)->accept();
            } else if (dynamic_cast<ExportWindow*>(widget) && !exportClicked) {
                for (QPushButton* button : widget->findChildren<QPushButton*>())
                    if (button->text() == "Export...") {
                        exportClicked = true;
                        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
                        break;
                    }
            }
        }
    });
    performer.start(50);
    QTimer held;  // bounds the test only
    held.setSingleShot(true);
    QObject::connect(&held, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    held.start(240s);
    QTimer::singleShot(0, [&] {
        controller->exportARecording();
        exportReturned = true;
        QCoreApplication::exit(0);
    });
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const int status = QApplication::exec();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    performer.stop();
    held.stop();
    ASSERT_EQ(status, 0) << "the export did not end";
    ASSERT_TRUE(exportClicked && exportReturned);
    EXPECT_FALSE(fs::exists(movie + ".exporting"));

    // 30 frames a second: the composition's green until deck B's clip replaced it, red after.
    const auto centres = movieCentres(movie);
    ASSERT_GE(centres.size(), size_t(kSeconds * 30) - 1);
    int green = 0, red = 0;
    for (size_t index = 0; index < centres.size(); ++index) {
        const double time = double(index) / 30.0;
        if (std::abs(time - kCompositionUntil) < 0.1) continue;  // either side of the change
        const auto& [r, g, b] = centres[index];
        const bool isGreen = r < 70 && g > 190 && b<70, isRed = r> 180 && g < 60 && b < 60;
        EXPECT_TRUE(time < kCompositionUntil ? isGreen : isRed)
            << "movie frame " << index << " shows " << r << " " << g << " " << b;
        green += isGreen ? 1 : 0;
        red += isRed ? 1 : 0;
    }
    EXPECT_GT(green, 20);
    EXPECT_GT(red, 5);
    EXPECT_TRUE(framesAdvance()) << "the live output did not come back";
}

TEST_F(ExportCompositionApp, ACompositionOnADeckIsExportedIntoTheMovie)
{
    const std::string output = (test::TempHome::path() / "child.txt").string();
    pid_t child =
        test::spawnProcess({"/proc/self/exe", "--gtest_filter=ExportCompositionApp.DISABLED_ExportInTheProgram",
                            "--gtest_also_run_disabled_tests"},
                           output);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ifstream in(output);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the program died of signal " << WTERMSIG(status) << ":\n" << written;
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    written.find("[  PASSED  ] 1 test") != std::string::npos)
            << written;
}

}  // namespace
}  // namespace prasket
