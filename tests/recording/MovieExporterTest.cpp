// The exporter alone, fed plain grey frames: the sound of a sibling file made by ffmpeg (AAC in
// M4A, as older recordings have) is cut to the exported range.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "recording/ExportFrameSource.h"
#include "recording/MovieExporter.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

class GreyFrames : public ExportFrameSource {
public:
    explicit GreyFrames(size_t bytes) : _bytes(bytes) {}
    bool isTimeValid(double time) const override { return time <= 10.0; }
    void resetForNewPass() override {}
    bool renderForTime(double, uint8_t* imageBuffer) override
    {
        std::memset(imageBuffer, 128, _bytes);
        return true;
    }
    bool shouldStop() const override { return false; }
    double progress() const override { return 0.0; }

private:
    size_t _bytes;
};

double streamDuration(const fs::path& movie, const std::string& stream)
{
    const fs::path out = movie.string() + ".duration.txt";
    EXPECT_EQ(test::runProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=duration",
                                "-of", "default=nw=1:nk=1", "-o", out.string(), movie.string()}),
              0);
    std::ifstream in(out);
    double seconds = -1.0;
    in >> seconds;
    return seconds;
}

TEST(MovieExporter, TheSoundIsCutToTheRange)
{
    const fs::path sound = test::mediaFixture(
        "sine-3s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:a", "aac"});
    MovieExporter::Request request;
    request.path = (test::TempHome::path() / "cut.mp4").string();
    request.startTime = 0.5;
    request.endTime = 2.0;
    request.width = 64;
    request.height = 48;
    request.settings.muxer = "mp4";
    request.audioPath = sound.string();
    GreyFrames frames(size_t(64) * 2 * 48);
    const MovieExporter::Result result = MovieExporter().run(request, frames);
    ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
    EXPECT_TRUE(result.hasSound);
    EXPECT_EQ(result.frames, 45);  // 1.5 s at 30 frames a second
    EXPECT_NEAR(streamDuration(request.path, "v"), 1.5, 0.05);
    EXPECT_NEAR(streamDuration(request.path, "a"), 1.5, 0.05);
}

}  // namespace
}  // namespace prasket
