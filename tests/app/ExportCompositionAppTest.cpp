// The launched program exports, through "Export a Recording..." and its windows, a recording in
// which deck B played a composition from the start and a clip replaced it later, with deck A
// playing a clip throughout: the export runs to its end and ffmpeg decodes the composition's
// colour from the movie's frames. A composition made without a GL context aborts the program, so
// the program runs in a child process (this test program), whose end is looked at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExportPerformer.h"
#include "LaunchedController.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingSession.h"
#include "render/RenderAttributes.h"
#include "support/ChildTestRun.h"
#include "support/DecodedMovie.h"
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
    std::vector<std::array<int, 3>> centres;
    for (const std::vector<uint8_t>& frame : test::decodedMovieFrames(movie, kProbeWidth, kProbeHeight)) {
        const uint8_t* pixel = test::centrePixel(frame, kProbeWidth, kProbeHeight);
        centres.push_back({pixel[0], pixel[1], pixel[2]});
    }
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

    bool exportReturned = false;
    test::ExportPerformer performer(recording, movie);
    performer.start();
    const int status = test::execWithin(240s, [&] {
        controller->exportARecording();
        exportReturned = true;
        QCoreApplication::exit(0);
    });
    performer.stop();
    ASSERT_EQ(status, 0) << "the export did not end";
    ASSERT_TRUE(performer.exportClicked() && exportReturned);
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
    test::expectChildTestPasses("ExportCompositionApp.DISABLED_ExportInTheProgram");
}

}  // namespace
}  // namespace prasket
