// Sound captured from a real JACK server (dummy driver) fed by a test client that plays a
// different sine on each of its two outputs; the Wave or Apple Lossless file beside the recording
// is checked with ffprobe and ffmpeg for its format, channels, length and frequencies.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "recording/AudioFileRecorder.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "render/RenderAttributes.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "JackSines.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Frequency from the upward zero crossings of one channel.
double frequency(const std::vector<float>& interleaved, int channel, double rate)
{
    int crossings = 0;
    const size_t frames = interleaved.size() / 2;
    for (size_t frame = 1; frame < frames; ++frame)
        if (interleaved[(frame - 1) * 2 + size_t(channel)] < 0 && interleaved[frame * 2 + size_t(channel)] >= 0)
            ++crossings;
    return crossings * rate / double(frames);
}

class AudioCaptureTest : public test::JackSinesTest {};

using test::kFrequencies;

// What ffprobe, which is not ours, sees of the file's audio stream: "codec,rate,channels".
std::string probe(const std::string& path)
{
    const std::string out = path + ".probe";
    if (test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", "-o", out, path}) != 0)
        return "unreadable";
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST_F(AudioCaptureTest, ARecordingWritesThePickedPairAsAStereoFileBesideIt)
{
    struct Case {
        RecordingAudioFormat format;
        const char* extension;
        const char* probed;
    };
    for (const Case& c : {Case{RecordingAudioFormat::Wave, "wav", "pcm_s16le,48000,2"},
                          Case{RecordingAudioFormat::AppleLossless, "m4a", "alac,48000,2"}}) {
        SCOPED_TRACE(c.extension);
        const std::string path = (test::TempHome::path() / "set.PrasketPerformance").string();
        RecordingManager manager;
        // The right input first: the file's channels are the picked pair, in the order picked.
        RecordingAudioInput input{"sines", 1, 0, true, c.format};
        ASSERT_EQ(manager.startRecording(path, input), std::nullopt);
        manager.lock();
        auto session = std::make_shared<RecordingSessionGlobalData>();
        session->numChannels = 2;
        manager.outputDataRecorder()->addObjectToQueue(session);
        manager.unlock();
        // Until 1.2 s of sound are in the file, however slowly the machine runs.
        const auto started = std::chrono::steady_clock::now();
        const uint64_t wanted = 48000 * 12 / 10;
        while (manager.audioFramesWritten() < wanted && std::chrono::steady_clock::now() - started < 60s)
            std::this_thread::sleep_for(10ms);
        manager.stopRecording();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(manager.status(), std::nullopt);

        const std::string audioPath = RecordingManager::audioPathForRecording(path, c.extension);
        EXPECT_EQ(probe(audioPath), c.probed);
        // The samples as ffmpeg decodes them.
        const std::string decoded = audioPath + ".decoded.wav";
        ASSERT_EQ(
            test::runProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", audioPath, "-c:a", "pcm_f32le", decoded}), 0);
        SF_INFO info{};
        SNDFILE* file = sf_open(decoded.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(info.channels, 2);
        std::vector<float> samples(size_t(info.frames) * 2);
        ASSERT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
        sf_close(file);
        const double seconds = double(info.frames) / info.samplerate;
        EXPECT_GE(seconds, 1.2);
        EXPECT_LE(seconds, elapsed + 0.05);
        EXPECT_NEAR(frequency(samples, 0, info.samplerate), kFrequencies[1], 10.0);
        EXPECT_NEAR(frequency(samples, 1, info.samplerate), kFrequencies[0], 10.0);

        // The session points at the audio file and carries when the sound started.
        OutputDataReader reader;
        ASSERT_EQ(reader.readFile(path), std::nullopt);
        EXPECT_EQ(reader.audioExtension(), c.extension);
        EXPECT_GE(reader.session()->audioOffset, 0.0);
    }
}

TEST_F(AudioCaptureTest, TheMeterFollowsTheInputWithoutAFileAndBadChannelsAreRefused)
{
    AudioFileRecorder meter;
    ASSERT_EQ(meter.configureInput("sines", 0, 0, true), std::nullopt);
    ASSERT_EQ(meter.start(), std::nullopt);
    for (int wait = 0; wait < 200 && meter.peakLevel() == 0.0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    meter.stop();
    EXPECT_NEAR(meter.peakLevel(), 0.25, 0.01);  // a sine of amplitude 0.5, squared
    EXPECT_EQ(meter.framesWritten(), 0u);

    AudioFileRecorder wrong;
    EXPECT_NE(wrong.configureInput("sines", 0, 2, true), std::nullopt);
    EXPECT_NE(wrong.configureInput("no such device", 0, 1, true), std::nullopt);
    const float quiet[3] = {0.0f, -0.0f, 0.0f};
    EXPECT_EQ(AudioFileRecorder::peakPower(quiet, 3), 0.0);
    EXPECT_EQ(AudioFileRecorder::peakPower(nullptr, 0), 0.0);
}

}  // namespace
}  // namespace prasket
