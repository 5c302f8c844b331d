// The exporter alone, fed plain grey frames: the sound of a sibling file made by ffmpeg (AAC in
// M4A, as older recordings have) is cut to the exported range, and one that ends early is said; frames of a source that
// keeps them in flight reach the movie in order, each once, even when a read-back fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "recording/ExportFrameSource.h"
#include "recording/MovieExporter.h"
#include "recording/Mpeg4AudioFileWriter.h"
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

// Frame n of the movie is a flat grey whose level tells n (modulo 12); frames are begun and
// taken as the offline renderer's pixel-buffer read-back has them.
class FramesInFlight : public ExportFrameSource {
public:
    static constexpr int kDepth = 2;
    static int level(double time) { return 30 + 15 * (int(std::lround(time * 30.0)) % 12); }

    FramesInFlight(size_t bytes, double failingTake) : _bytes(bytes), _failingTake(failingTake) {}
    bool isTimeValid(double time) const override { return time <= 10.0; }
    void resetForNewPass() override { _begun.clear(); }
    bool renderForTime(double time, uint8_t* imageBuffer) override
    {
        ++renderedAtOnce;
        fill(time, imageBuffer);
        return true;
    }
    int framesInFlight() const override { return kDepth; }
    bool beginFrame(double time) override
    {
        // The first try of every frame is not ready yet, as media often is.
        if (std::exchange(_ready, !_ready) == false) return false;
        if (int(_begun.size()) >= kDepth) ++overfilled;
        _begun.push_back(time);
        return true;
    }
    bool takeFrame(uint8_t* imageBuffer) override
    {
        if (_begun.empty()) return false;
        const double time = _begun.front();
        _begun.pop_front();
        if (std::abs(time - _failingTake) < 1e-6) return false;
        fill(time, imageBuffer);
        return true;
    }
    bool shouldStop() const override { return false; }
    double progress() const override { return 0.0; }

    int renderedAtOnce = 0;
    int overfilled = 0;

private:
    void fill(double time, uint8_t* imageBuffer) const
    {
        for (size_t byte = 0; byte < _bytes; byte += 2) {
            imageBuffer[byte] = 128;  // Cb, Cr
            imageBuffer[byte + 1] = uint8_t(level(time));
        }
    }

    size_t _bytes;
    double _failingTake;
    bool _ready = false;
    std::deque<double> _begun;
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

// A range inside the sound gets exactly its part of it; a range past the sound's end (its disk
// filled while recording) is exported with the sound there is and says where the sound ends.
TEST(MovieExporter, TheSoundIsCutToTheRangeAndASoundThatEndsEarlyIsSaid)
{
    const fs::path sound = test::mediaFixture(
        "sine-3s.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-c:a", "aac"});
    struct Case {
        double start, end;
        int frames;
        double soundSeconds;
        const char* warning;
    };
    for (const Case& c : {Case{0.5, 2.0, 45, 1.5, ""},
                          Case{2.0, 4.5, 75, 1.0,
                               "The recording's sound ends early, at 00:00:03; the movie is silent from there to its "
                               "end at 00:00:04."}}) {
        SCOPED_TRACE(c.start);
        MovieExporter::Request request;
        request.path = (test::TempHome::path() / "cut.mp4").string();
        request.startTime = c.start;
        request.endTime = c.end;
        request.width = 64;
        request.height = 48;
        request.settings.muxer = "mp4";
        request.audioPath = sound.string();
        GreyFrames frames(size_t(64) * 2 * 48);
        const MovieExporter::Result result = MovieExporter().run(request, frames);
        ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
        EXPECT_TRUE(result.hasSound);
        EXPECT_EQ(result.frames, c.frames);  // at 30 frames a second
        EXPECT_NEAR(streamDuration(request.path, "v"), c.end - c.start, 0.05);
        EXPECT_NEAR(streamDuration(request.path, "a"), c.soundSeconds, 0.05);
        EXPECT_EQ(result.warning, c.warning);
    }
}

// The sound as the recorder writes it (fragments of Apple Lossless), whole and as a kill leaves it
// (no index of the fragments at its end), is found and cut to a range that starts inside it.
TEST(MovieExporter, TheRecordersFragmentedSoundIsCutToTheRangeWholeAndAsAKillLeavesIt)
{
    const fs::path whole = test::TempHome::path() / "whole.m4a", killed = test::TempHome::path() / "killed.m4a";
    {
        Mpeg4AudioFileWriter writer;
        ASSERT_EQ(writer.open(whole.string(), 48000, AudioFileWriterOptions::defaultSettings("m4a")), std::nullopt);
        std::vector<float> sine(48000 * 2);
        for (size_t frame = 0; frame < 48000; ++frame)
            sine[frame * 2] = sine[frame * 2 + 1] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(frame) / 48000.0));
        for (int second = 0; second < 3; ++second)
            ASSERT_EQ(writer.write(sine.data(), 48000), std::nullopt);
        fs::copy_file(whole, killed);  // what is on the disk before the end
        ASSERT_EQ(writer.close(), std::nullopt);
    }
    for (const fs::path& sound : {whole, killed}) {
        SCOPED_TRACE(sound.filename().string());
        MovieExporter::Request request;
        request.path = (test::TempHome::path() / "from-fragments.mp4").string();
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
        EXPECT_EQ(result.warning, "");
        EXPECT_NEAR(streamDuration(request.path, "a"), 1.5, 0.05);
    }
}

TEST(MovieExporter, FramesInFlightReachTheMovieInOrderAndAFailedReadBackIsRenderedAgain)
{
    MovieExporter::Request request;
    request.path = (test::TempHome::path() / "in-flight.mov").string();
    request.endTime = 1.0;
    request.width = 64;
    request.height = 48;
    const double failing = 10.0 / 30.0;
    FramesInFlight frames(size_t(64) * 2 * 48, failing);
    const MovieExporter::Result result = MovieExporter().run(request, frames);
    ASSERT_EQ(result.outcome, MovieExporter::Outcome::Finished) << result.error;
    EXPECT_EQ(result.frames, 30);
    EXPECT_EQ(frames.overfilled, 0);
    EXPECT_EQ(frames.renderedAtOnce, 1);  // the frame whose read-back failed

    const fs::path grey = request.path + ".grey";
    ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-i", request.path, "-f", "rawvideo", "-pix_fmt", "gray",
                                grey.string()}),
              0);
    std::ifstream in(grey, std::ios::binary);
    const std::vector<uint8_t> pixels{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t frameBytes = size_t(64) * 48;
    ASSERT_EQ(pixels.size(), frameBytes * 30);
    // ffmpeg's grey is full range: video-range luma stretched from 16..235.
    for (int index = 0; index < 30; ++index)
        EXPECT_NEAR(pixels[size_t(index) * frameBytes + 24 * 64 + 32],
                    (FramesInFlight::level(index / 30.0) - 16) * 255.0 / 219.0, 4)
            << "frame " << index;
}

}  // namespace
}  // namespace prasket
