// Sound captured from a real JACK server (dummy driver) fed by a test client that plays a
// different sine on each of its two outputs; the Wave, Apple Lossless or AAC file beside the
// recording is checked with ffprobe, ffmpeg and mutagen for its format, channels, length and
// frequencies.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/DebugLogger.h"
#include "recording/AudioFileRecorder.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "recording/SoundJournal.h"
#include "render/RenderAttributes.h"
#include "support/ChildProcess.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "JackSines.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Frequency from the upward zero crossings of one channel, over the span from the first to the
// last: silence before or after the sound (an encoder's padding) does not count. A crossing counts
// only after the signal was clearly below zero, so that the faint noise a lossy codec leaves in
// silence does not.
double frequency(const std::vector<float>& interleaved, int channel, double rate)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    bool below = false;
    for (size_t frame = 0; frame < interleaved.size() / 2; ++frame) {
        const float sample = interleaved[frame * 2 + size_t(channel)];
        if (sample < -0.1f) below = true;
        if (below && sample >= 0.0f) {
            if (crossings++ == 0) first = frame;
            last = frame;
            below = false;
        }
    }
    return last > first ? (crossings - 1) * rate / double(last - first) : 0.0;
}

class AudioCaptureTest : public test::JackSinesTest {};

using test::kFrequencies;

// What ffprobe, which is not ours, sees of the file's audio stream:
// "codec,sample format,rate,channels".
std::string probe(const std::string& path)
{
    const std::string out = path + ".probe";
    if (test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=codec_name,sample_fmt,sample_rate,channels", "-of", "csv=p=0", "-o", out, path}) != 0)
        return "unreadable";
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
}

// What mutagen (Debian's python3-mutagen, a reader that is not FFmpeg) sees of the file:
// "codec channels bits", and the length in seconds.
std::pair<std::string, double> mutagenInfo(const std::string& path)
{
    const std::string out = path + ".mutagen";
    const int status = test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom mutagen.wave import WAVE\nfrom mutagen.mp4 import MP4\n"
         "wav = sys.argv[1].endswith('.wav')\ninfo = (WAVE if wav else MP4)(sys.argv[1]).info\n"
         "codec = 'wav' if wav else info.codec\n"
         "open(sys.argv[2], 'w').write('%s %d %d %.3f' % (codec, info.channels, info.bits_per_sample, info.length))",
         path, out});
    if (status != 0) return {"unreadable", 0.0};
    std::ifstream in(out);
    std::string codec;
    int channels = 0, bits = 0;
    double length = 0.0;
    in >> codec >> channels >> bits >> length;
    return {codec + " " + std::to_string(channels) + " " + std::to_string(bits), length};
}

TEST_F(AudioCaptureTest, ARecordingWritesThePickedPairAsAStereoFileBesideIt)
{
    struct Case {
        const char* name;
        RecordingAudioFormat format;
        std::optional<AudioFileWriterSettings> settings;
        const char* extension;
        const char* probed;
        const char* mutagen;
    };
    using Codec = AudioFileCodec;
    const Case cases[] = {
        {"Wave", RecordingAudioFormat::Wave, std::nullopt, "wav", "pcm_s16le,s16,48000,2", "wav 2 16"},
        {"Wave 24-bit", RecordingAudioFormat::Wave, AudioFileWriterSettings{Codec::LinearPCM, 24, 0}, "wav",
         "pcm_s24le,s32,48000,2", "wav 2 24"},
        {"Apple Lossless", RecordingAudioFormat::AppleLossless, std::nullopt, "m4a", "alac,s16p,48000,2", "alac 2 16"},
        {"Apple Lossless 24-bit", RecordingAudioFormat::AppleLossless,
         AudioFileWriterSettings{Codec::AppleLossless, 24, 0}, "m4a", "alac,s32p,48000,2", "alac 2 24"},
        {"AAC", RecordingAudioFormat::AppleLossless, AudioFileWriterSettings{Codec::AAC, 16, 192000}, "m4a",
         "aac,fltp,48000,2", "mp4a.40.2 2 16"},
        // Settings that the extension cannot hold give way to its defaults.
        {"AAC asked for a Wave file", RecordingAudioFormat::Wave, AudioFileWriterSettings{Codec::AAC, 16, 192000},
         "wav", "pcm_s16le,s16,48000,2", "wav 2 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (test::TempHome::path() / "set.PrasketPerformance").string();
        RecordingManager manager;
        // The right input first: the file's channels are the picked pair, in the order picked.
        RecordingAudioInput input{"sines", 1, 0, true, c.format, c.settings};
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
        const auto [told, length] = mutagenInfo(audioPath);
        EXPECT_EQ(told, c.mutagen);
        // An MPEG-4 file written in fragments gives its length in them, not in its header.
        if (std::string(c.extension) == "wav") {
            EXPECT_GE(length, 1.15);
        }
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

// The number of stereo frames ffprobe (not ours) decodes from an audio file; -1 when unreadable.
long long decodedFrames(const std::string& path)
{
    const std::string out = path + ".samples";
    if (test::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                          "stream=duration_ts", "-of", "csv=p=0", "-o", out, path}) != 0)
        return -1;
    std::ifstream in(out);
    long long frames = -1;
    in >> frames;
    return frames;
}

// A recording killed four seconds in keeps its sound: the audio file plays as the kill left it, and
// is written again whole from the journal by the launch that finds the note of the running
// recording, or by the export's read.
TEST_F(AudioCaptureTest, TheSoundOfAKilledRecordingComesBack)
{
    struct Case {
        const char* extension;
        bool atLaunch;
        const char* codec;
    };
    for (const Case& c : {Case{"m4a", false, "alac"}, Case{"wav", true, "pcm_s16le"}, Case{"m4a", true, "alac"}}) {
        SCOPED_TRACE(std::string(c.extension) + (c.atLaunch ? " at launch" : " at export"));
        const std::string path = (test::TempHome::path() / "killed.PrasketPerformance").string();
        const std::string note = (test::TempHome::path() / "UnfinishedRecording.txt").string();
        const std::string audioPath = RecordingManager::audioPathForRecording(path, c.extension);
        pid_t child = test::spawnProcess({PRASKET_KILLEDRECORDER, path, c.extension, note});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recorder ended with " << status;
        long long framesAtKill = 0;
        std::ifstream(path + ".frames") >> framesAtKill;
        ASSERT_GE(framesAtKill, 4 * 48000);
        // Copied off the machine before any relaunch, the file plays as it is, without at most its
        // last second and a half.
        const long long framesAsLeft = decodedFrames(audioPath);
        EXPECT_GE(framesAsLeft, framesAtKill - 3 * 48000 / 2);
        EXPECT_LE(framesAsLeft, framesAtKill + 48000);
        EXPECT_EQ(probe(audioPath), std::string(c.codec) + (c.codec[0] == 'a' ? ",s16p,48000,2" : ",s16,48000,2"));
        // A Wave file's header already tells that length to readers that trust it (mutagen).
        if (std::string(c.extension) == "wav") {
            EXPECT_GE(mutagenInfo(audioPath).second, double(framesAtKill) / 48000.0 - 1.5);
        }
        ASSERT_TRUE(std::filesystem::exists(SoundJournal::journalPath(audioPath)));

        RecordingManager manager;
        if (c.atLaunch) {
            manager.setUnfinishedNotePath(note);
            EXPECT_TRUE(manager.finishInterruptedRecording());
            manager.waitForRecovery();
            EXPECT_FALSE(std::filesystem::exists(note));
        } else {
            ASSERT_EQ(manager.readDataFromFile(path), std::nullopt);
        }
        EXPECT_FALSE(std::filesystem::exists(SoundJournal::journalPath(audioPath)));
        EXPECT_EQ(probe(audioPath), std::string(c.codec) + (c.codec[0] == 'a' ? ",s16p,48000,2" : ",s16,48000,2"));
        // Everything written before the kill, and not more than a buffer's worth after it.
        const long long frames = decodedFrames(audioPath);
        EXPECT_GE(frames, framesAtKill);
        EXPECT_LE(frames, framesAtKill + 48000);
        // The length the Wave file's header gives, as mutagen (not ours) reads it.
        if (std::string(c.extension) == "wav") {
            const double length = mutagenInfo(audioPath).second;
            EXPECT_GE(length, double(framesAtKill) / 48000.0 - 0.01);
            EXPECT_LE(length, double(framesAtKill) / 48000.0 + 1.0);
        }
        // A second launch finds nothing more to do.
        EXPECT_FALSE(manager.finishInterruptedRecording());
    }
}

// Two recordings killed one after the other before a launch could finish the first: the note
// names both, and the launch finishes both.
TEST_F(AudioCaptureTest, EveryInterruptedRecordingOfTheNoteIsFinished)
{
    const std::string note = (test::TempHome::path() / "UnfinishedRecording.txt").string();
    std::vector<std::string> audioPaths;
    for (const char* name : {"first", "second"}) {
        const std::string path = (test::TempHome::path() / (std::string(name) + ".PrasketPerformance")).string();
        audioPaths.push_back(RecordingManager::audioPathForRecording(path, "wav"));
        pid_t child = test::spawnProcess({PRASKET_KILLEDRECORDER, path, "wav", note});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the recorder ended with " << status;
    }
    RecordingManager manager;
    manager.setUnfinishedNotePath(note);
    EXPECT_TRUE(manager.finishInterruptedRecording());
    manager.waitForRecovery();
    for (const std::string& audioPath : audioPaths) {
        SCOPED_TRACE(audioPath);
        EXPECT_FALSE(std::filesystem::exists(SoundJournal::journalPath(audioPath)));
        EXPECT_GE(decodedFrames(audioPath), 4 * 48000);
    }
    EXPECT_FALSE(std::filesystem::exists(note));
}

// A writer that stalls for longer than the ring between the audio thread and the disk holds (a
// disk that stops answering for a quarter of a minute): the journal beside the file is a pipe that
// nobody reads, so the writer blocks in its first seconds until the test starts reading it. The
// sound it could not keep is silence of its length, so the file lasts as long as the recording,
// and Stop leaves no journal behind, nor a note for the next launch.
TEST_F(AudioCaptureTest, AWriterThatStallsLongerThanItsRingKeepsTheSoundInTime)
{
    const std::string path = (test::TempHome::path() / "stalled.PrasketPerformance").string();
    const std::string note = (test::TempHome::path() / "UnfinishedRecording.txt").string();
    const std::string audioPath = RecordingManager::audioPathForRecording(path, "m4a");
    const std::string journal = SoundJournal::journalPath(audioPath);
    DebugLogger::cleanUpDebugLogger();  // a log in this test's own home
    ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
    const int stalled = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stalled, 0);
    RecordingManager manager;
    manager.setUnfinishedNotePath(note);
    ASSERT_EQ(
        manager.startRecording(path, RecordingAudioInput{"sines", 0, 1, true, RecordingAudioFormat::AppleLossless}),
        std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    manager.lock();
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    manager.outputDataRecorder()->addObjectToQueue(session);
    manager.unlock();
    // The ring (about 11 s) overflows; the performer hears of it; 3 s more are lost.
    while (!manager.audioWriteError() && std::chrono::steady_clock::now() - started < 60s)
        std::this_thread::sleep_for(10ms);
    ASSERT_NE(manager.audioWriteError(), std::nullopt) << "the writer did not stall";
    EXPECT_EQ(manager.status(), manager.audioWriteError());
    const auto overflowed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - overflowed < 3s)
        std::this_thread::sleep_for(10ms);
    // The disk answers again: the journal is read until the recorder closes it.
    std::thread reader([stalled] {
        char bytes[65536];
        for (;;) {
            pollfd wait{stalled, POLLIN, 0};
            ::poll(&wait, 1, 100);
            const ssize_t got = ::read(stalled, bytes, sizeof bytes);
            if (got == 0) break;
            if (got < 0 && errno != EAGAIN && errno != EINTR) break;
        }
    });
    // Until the writer caught up with the input, however slowly the machine runs.
    const auto caughtUp = [&] {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return double(manager.audioFramesWritten()) >= (elapsed - 1.0) * 48000.0;
    };
    const auto resumed = std::chrono::steady_clock::now();
    while (!caughtUp() && std::chrono::steady_clock::now() - resumed < 30s)
        std::this_thread::sleep_for(10ms);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    manager.stopRecording();
    reader.join();
    ::close(stalled);

    // As long as the recording ran, as ffprobe counts the frames.
    const long long frames = decodedFrames(audioPath);
    // Without the silence some 3 s are missing.
    EXPECT_GE(double(frames), (elapsed - 1.5) * 48000.0) << "of " << elapsed << " s";
    EXPECT_LE(double(frames), (elapsed + 0.5) * 48000.0) << "of " << elapsed << " s";
    // The sound ffmpeg decodes has the silence where the writer stalled, the sines on both sides.
    const std::string decoded = audioPath + ".decoded.wav";
    ASSERT_EQ(test::runProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", audioPath, "-c:a", "pcm_f32le", decoded}),
              0);
    SF_INFO info{};
    SNDFILE* file = sf_open(decoded.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(size_t(info.frames) * 2);
    ASSERT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    size_t silentFrames = 0;
    for (size_t frame = 0; frame < samples.size() / 2; ++frame)
        silentFrames += samples[frame * 2] == 0.0f && samples[frame * 2 + 1] == 0.0f;
    EXPECT_GE(double(silentFrames), 2.0 * 48000.0);
    const std::vector<float> last(samples.end() - 48000 * 2, samples.end());
    EXPECT_NEAR(frequency(last, 0, 48000), kFrequencies[0], 10.0);
    // The log says how long the gap is: the 3 s after the overflow and what the ring lacked then.
    std::ifstream log(DebugLogger::sharedDebugLogger()->logPath());
    double gapSeconds = 0.0;
    for (std::string line; std::getline(log, line);)
        if (const size_t at = line.find("fell behind: "); at != std::string::npos)
            gapSeconds += std::strtod(line.c_str() + at + 13, nullptr);
    EXPECT_GE(gapSeconds, 2.5);
    EXPECT_LE(gapSeconds, elapsed);
    // Nothing is left for a next launch to finish.
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_FALSE(std::filesystem::exists(note));
}

}  // namespace
}  // namespace prasket
