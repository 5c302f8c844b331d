// The sampler manager's play logic on a real decoded clip, without frames: the tests move the
// channel's clock by hand where a frame would.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "render/RenderSampleAttributes.h"
#include "sampler/SamplerManager.h"
#include "support/MediaFixtures.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

class SamplerManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureEventLoop();
        VideoSource::load();
        clip = test::mediaFixture("sample-grey.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=2", "-c:v",
                                                      "libx264", "-pix_fmt", "yuv420p"})
                   .string();
    }

    void TearDown() override
    {
        for (uint32_t channel = 0; channel < 8; ++channel)
            sampler.samplerChannel(channel)->ejectMedia();
        // The log lives in this test's home, which goes with it: the next test's messages make
        // their own instead of failing to reach this one.
        DebugLogger::cleanUpDebugLogger();
    }

    // Loads the clip on the pad and waits for its complete-load action.
    bool loadReady(uint32_t pad)
    {
        bool completed = false;
        SamplerChannel& channel = *sampler.samplerChannel(pad);
        channel.setCompleteLoadAction([&](SamplerChannel&) { completed = true; });
        sampler.loadMedia(clip, pad);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!completed && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        channel.setCompleteLoadAction({});
        return completed;
    }

    // Runs the event loop (the pads' load polls) until the condition holds, 20 s at most.
    static bool pumpUntil(const std::function<bool()>& condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    void setSettings(uint32_t pad, const SamplerSettings& settings)
    {
        sampler.changeSamplerSettings(pad, [&](SamplerSettings& padSettings) { padSettings = settings; });
    }

    TimeSource& clock(uint32_t pad) { return *sampler.samplerChannel(pad)->timeSource(); }

    // The frame's part: the locked fill, then the end-of-play check.
    const RenderSampleChannelAttributes& frame(uint32_t pad)
    {
        sampler.lockSamplerManager();
        sampler.fillRenderSampleChannelAttributes(&record, pad);
        sampler.unlockSamplerManager();
        sampler.updatePlayState(pad);
        return record;
    }

    // Lets `seconds` of frame clock pass on the pad's clock, as the frame loop steps it.
    void advance(uint32_t pad, double seconds)
    {
        clock(pad).setMediaTime(frameClock, kTimeLogicRelative, 0.0, -1);
        frameClock += seconds;
        clock(pad).setMediaTime(frameClock, kTimeLogicRelative, 0.0, -1);
    }

    RenderSampleChannelAttributes record;
    double frameClock = 100.0;

    std::string clip;
    SamplerManager sampler;
};

TEST_F(SamplerManagerTest, PressesAndReleasesFollowThePlayMode)
{
    enum Event { Press, Release };
    struct Step {
        Event event;
        bool playing;
        bool rewound;  // media time back at the play-from time
    };
    struct Case {
        int32_t mode;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {kSamplePlayAll, {{Press, true, true}, {Press, true, true}, {Release, true, false}}},
        {kSamplePlayWhileHeld, {{Press, true, false}, {Release, false, true}, {Press, true, true}}},
        {kSamplePlayStop, {{Press, true, true}, {Press, false, true}, {Release, false, true}}},
    };
    ASSERT_TRUE(loadReady(0));
    for (const Case& c : cases) {
        SamplerSettings settings;
        settings._playMode = c.mode;
        settings._playFrom = kSamplePlayFromTime;
        settings._playFromTime = 0.4;
        setSettings(0, settings);
        sampler.stopMedia(0);
        clock(0).setMediaTime(1.0, kTimeLogicAbsolute, 1.0, kTimeLogicAbsolute);
        for (size_t index = 0; index < c.steps.size(); ++index) {
            const Step& step = c.steps[index];
            sampler.triggerMedia(step.event == Press, 0);
            EXPECT_EQ(sampler.samplerChannel(0)->isPlaying(), step.playing) << c.mode << " step " << index;
            EXPECT_EQ(clock(0).mediaTime() == 0.4, step.rewound) << c.mode << " step " << index;
            advance(0, 0.3);
        }
    }
}

TEST_F(SamplerManagerTest, AnEmptyPadShowsPlayingUntilStopped)
{
    sampler.triggerMediaOn(3);
    EXPECT_TRUE(sampler.samplerChannel(3)->isPlaying());
    sampler.stopMedia(3);
    EXPECT_FALSE(sampler.samplerChannel(3)->isPlaying());
    sampler.triggerMediaOn(8);  // no such pad: nothing
}

// A pad whose file cannot be played is never lit, in any play mode: nothing would end its play. A
// pad pressed while its file still opens plays once it has opened, and goes dark when the file
// turns out to give no picture.
TEST_F(SamplerManagerTest, APadWhoseFileCannotPlayIsNeverLit)
{
    const std::filesystem::path home = std::getenv("HOME");
    const std::string letter = (home / "bad.mp4").string();
    std::ofstream(letter) << "Dear DJ, this is a letter and not a movie.\n";
    const std::string undecodable = test::damagedCodecSetUp(clip, home / "undecodable.mp4").string();
    for (const int32_t mode : {kSamplePlayAll, kSamplePlayWhileHeld, kSamplePlayStop}) {
        SCOPED_TRACE(mode);
        SamplerSettings settings;
        settings._playMode = mode;
        setSettings(3, settings);
        sampler.loadMedia(letter, 3);
        ASSERT_TRUE(pumpUntil([&] { return sampler.samplerChannel(3)->isMediaReady(); }));
        takeReportedProblems();
        sampler.triggerMediaOn(3);
        EXPECT_FALSE(sampler.samplerChannel(3)->isPlaying());
        const std::vector<std::string> told = takeReportedProblems();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "Cannot play " + letter + " on sample pad 4: the file is not a video");
        sampler.triggerMediaOff(3);
    }

    bool completed = false;
    sampler.samplerChannel(3)->setCompleteLoadAction([&](SamplerChannel&) { completed = true; });
    sampler.loadMedia(undecodable, 3);
    sampler.triggerMediaOn(3);  // in play-stop mode, before the file has opened
    EXPECT_TRUE(sampler.samplerChannel(3)->isPlaying()) << "a file still opening may yet play";
    ASSERT_TRUE(pumpUntil([&] { return completed; }));
    sampler.samplerChannel(3)->setCompleteLoadAction({});
    EXPECT_FALSE(sampler.samplerChannel(3)->isPlaying()) << "lit for a file that gives no picture";
}

TEST_F(SamplerManagerTest, SyncToBPMRateComesFromTheDeckAndSampleTempo)
{
    struct Case {
        double deckBPM;
        bool overrideBPM;
        double overrideValue;
        double rate;
    };
    const Case cases[] = {
        {128.0, false, 0.0, 128.0 / 120.0},  // the clip has no tempo of its own: 120
        {20.0, false, 0.0, 1.0},             // not above 20
        {400.0, false, 0.0, 1.0},            // not below 400
        {128.0, true, 64.0, 2.0},
        {128.0, true, 400.0, 1.0},
    };
    ASSERT_TRUE(loadReady(0));
    for (const Case& c : cases) {
        SamplerSettings settings;
        settings._playRateMode = kSamplePlayRateSyncToBPM;
        settings._overrideBPM = c.overrideBPM;
        settings._overrideBPMValue = c.overrideValue;
        settings._playRate = 0.5;  // not used when synced
        setSettings(0, settings);
        sampler.stopMedia(0);
        sampler.setBPM(c.deckBPM);
        sampler.triggerMediaOn(0);
        EXPECT_DOUBLE_EQ(sampler.samplerChannel(0)->playRate(), c.rate) << c.deckBPM << " " << c.overrideValue;
        // The clock runs at that rate.
        const double before = clock(0).mediaTime();
        advance(0, 0.5);
        EXPECT_NEAR(clock(0).mediaTime() - before, 0.5 * c.rate, 1e-9);
    }
    // A pitched pad takes its own rate, also from a resync.
    SamplerSettings pitched;
    pitched._playRate = 0.75;
    setSettings(0, pitched);
    EXPECT_DOUBLE_EQ(sampler.samplerChannel(0)->playRate(), 0.75);
}

TEST_F(SamplerManagerTest, PlayedOutSamplesStopAndRewind)
{
    ASSERT_TRUE(loadReady(0));
    SamplerSettings settings;
    settings._loop = true;
    settings._overrideDuration = true;
    settings._overrideDurationTime = 2.0;
    setSettings(0, settings);
    // The scale curve y = x reads the progress through the override duration.
    const MappingVector identity[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    setMappingGraphPoints(&settings._scaleMappingData._graph, identity, 2);
    setSettings(0, settings);
    sampler.triggerMediaOn(0);
    advance(0, 1.5);
    EXPECT_NEAR(frame(0)._scale, std::exp2(4.0f * 0.75f - 2.0f), 1e-3);
    EXPECT_TRUE(sampler.samplerChannel(0)->isPlaying());
    advance(0, 0.5);
    frame(0);
    EXPECT_FALSE(sampler.samplerChannel(0)->isPlaying());
    EXPECT_EQ(clock(0).durationPlayed(), 0.0);

    // Without an override a looping sample plays on, a one-shot ends when it leaves its media.
    for (const bool loop : {true, false}) {
        settings._loop = loop;
        settings._overrideDuration = false;
        setSettings(0, settings);
        sampler.triggerMediaOn(0);
        advance(0, clock(0).duration() + 0.1);
        frame(0);
        EXPECT_EQ(sampler.samplerChannel(0)->isPlaying(), loop);
    }
}

TEST_F(SamplerManagerTest, CurvesReadProgressOrBeatPhase)
{
    // The scale curve y = x: scale 2^(4x - 2).
    const MappingVector identity[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    struct Case {
        int32_t mode;
        uint32_t beatLength;
        double beat;
        float input;
    };
    const Case cases[] = {
        {kSampleGraphBeats, 4, -1.0, 0.75},
        {kSampleGraphBeats, 1, 2.25, 0.25},
        {kSampleGraphBeats, 0, 3.0, 0.0},     // no cycle: read at 0, no crash
        {kSampleGraphDuration, 4, 3.0, 0.0},  // an empty pad has no progress
    };
    for (const Case& c : cases) {
        SamplerSettings settings;
        settings._scaleMappingData._graphMode = c.mode;
        settings._scaleMappingData._beatLength = c.beatLength;
        setMappingGraphPoints(&settings._scaleMappingData._graph, identity, 2);
        settings._compositionMode = "Luminosity";
        settings._useAlpha = false;
        setSettings(1, settings);
        sampler.setBeat(c.beat);
        const RenderSampleChannelAttributes& filled = frame(1);
        EXPECT_NEAR(filled._scale, std::exp2(4.0f * c.input - 2.0f), 1e-3) << c.beat << "/" << c.beatLength;
        EXPECT_EQ(filled._compositionMode, 21);
        EXPECT_EQ(filled._useAlpha, 0);
        EXPECT_FLOAT_EQ(filled._offsetX, 0.0f);
    }
}

TEST_F(SamplerManagerTest, BankSwitchLoadsTheBanksMediaAndSettings)
{
    sampler.setCurrentSamplerBank(2);
    sampler.loadMedia("/nowhere/two.mov", 4);
    SamplerSettings looped;
    looped._loop = true;
    setSettings(4, looped);
    sampler.setCurrentSamplerBank(0);
    EXPECT_FALSE(sampler.samplerChannel(4)->mediaPath());
    EXPECT_FALSE(sampler.samplerChannel(4)->isLooping());

    sampler.setCurrentSamplerBank(2);
    EXPECT_EQ(sampler.samplerChannel(4)->mediaPath(), "/nowhere/two.mov");
    EXPECT_TRUE(sampler.samplerChannel(4)->isLooping());
    sampler.setCurrentSamplerBank(4);  // no such bank
    EXPECT_EQ(sampler.currentSamplerBankIndex(), 2u);
}

TEST_F(SamplerManagerTest, SwapExchangesMediaAndSettings)
{
    ASSERT_TRUE(loadReady(0));
    SamplerSettings stop;
    stop._playMode = kSamplePlayStop;
    setSettings(0, stop);
    int reloads = 0;
    sampler.setReloadAction([&](SamplerManager&) { ++reloads; });
    sampler.swapChannels(0, 6);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(sampler.mediaPath(6), clip);
    EXPECT_FALSE(sampler.mediaPath(0));
    EXPECT_EQ(sampler.samplerChannel(6)->mediaPath(), clip);
    EXPECT_FALSE(sampler.samplerChannel(0)->mediaPath());
    EXPECT_EQ(sampler.playMode(6), kSamplePlayStop);
    EXPECT_EQ(sampler.playMode(0), kSamplePlayAll);
    sampler.swapChannels(6, 6);
    sampler.swapChannels(6, 8);
    EXPECT_EQ(reloads, 1);
}

// A pad whose file has gone says so when it loads and at each press, in the media bank's words,
// and takes the file's new place once it is found: in every bank that named it, the current
// bank's pad loading it at once.
TEST_F(SamplerManagerTest, APadWhoseFileHasGoneSaysSoAndTakesTheRelocatedPath)
{
    const std::filesystem::path gone = std::filesystem::path(std::getenv("HOME")) / "moved away.mp4";
    const std::filesystem::path found = std::filesystem::path(std::getenv("HOME")) / "found again.mp4";
    std::filesystem::copy_file(clip, found, std::filesystem::copy_options::overwrite_existing);
    takeReportedProblems();

    sampler.loadMedia(gone.string(), 2);
    EXPECT_EQ(sampler.samplerChannel(2)->mediaPath(), gone.string()) << "the pad keeps what it named";
    EXPECT_FALSE(sampler.samplerChannel(2)->mediaSource());
    const std::string missing = "the file is missing";
    std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Cannot load " + gone.string() + " on sample pad 3: " + missing, 0), 0u) << told[0];
    EXPECT_NE(told[0].find("Relocate Missing Files..."), std::string::npos) << told[0];

    sampler.triggerMediaOn(2);
    told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Cannot play " + gone.string() + " on sample pad 3: " + missing, 0), 0u) << told[0];
    sampler.stopMedia(2);

    // Bank B names it too; a pad of another file is left alone.
    sampler.setCurrentSamplerBank(1);
    sampler.loadMedia(gone.string(), 5);
    sampler.setCurrentSamplerBank(0);
    takeReportedProblems();
    bool reloaded = false;
    sampler.setReloadAction([&](SamplerManager&) { reloaded = true; });
    EXPECT_EQ(sampler.relocateMedia(gone.string(), found.string()), std::vector<uint32_t>{2});
    sampler.setReloadAction({});
    EXPECT_TRUE(reloaded) << "the panel shows the new path";
    EXPECT_EQ(sampler.mediaPath(2), found.string());
    EXPECT_EQ(sampler.samplerBankAtIndex(1)->mediaPath(5), found.string());
    EXPECT_TRUE(sampler.samplerChannel(2)->mediaSource()) << "the current bank's pad loads it";
    EXPECT_TRUE(takeReportedProblems().empty());
    EXPECT_TRUE(sampler.relocateMedia(clip + ".elsewhere", found.string()).empty());
}

}  // namespace
}  // namespace prasket
