// The sampler in whole frames: pads pressed through the control table lay their clip over the
// mix in a real renderer on EGL, read back at the centre of the output.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "app/FrameServices.h"
#include "app/SamplerServices.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "effects/BuiltInTransitions.h"
#include "media/MediaSourceBuffer.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "render/UnitStages.h"
#include "sampler/SampleCompositionFXUnits.h"
#include "sampler/SamplerControls.h"
#include "support/FrameLoopFixture.h"

namespace prasket::test {
namespace {

// The DJ software as the frame loop sees it: connected, at a fixed tempo, with a beat the test
// sets.
class ScriptedBeat : public ExternalControlInterface {
public:
    bool isConnected(bool) override { return true; }
    double BPM(unsigned) override { return 128.0; }
    bool supportsBeat(unsigned) override { return true; }
    float beatForTime(float, float, unsigned) override { return beat.load(); }
    std::atomic<float> beat{0.0f};
};

class SamplerFrameTest : public FrameLoopFixture {
protected:
    // Two seconds of one green picture.
    static std::string greenClip()
    {
        return mediaFixture("sample-green.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=64x48:r=25:d=2", "-c:v",
                                                 "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    }

    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        // The application's units: the sampler's composition units and the blend-mode pass.
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        sources.sampleCompositionUnits = [] { return std::make_unique<SampleCompositionFXUnits>(); };
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        settingsFolder = std::filesystem::temp_directory_path() / "sampler-frames";
        std::filesystem::create_directories(settingsFolder);
        sampler = std::make_unique<SamplerServices>(loop, nullptr, settingsFolder.string());
        sampler->plugInto(parts.mixer.services);
        loop.setParts(parts);
    }

    void TearDown() override
    {
        sampler->ejectAll();
        sampler.reset();
        controls.reset();
        freeControlDefinitions();
        FrameLoopFixture::TearDown();
    }

    SamplerManager& manager() { return sampler->manager(); }

    // Loads the clip on the pad and waits until the frame loop has the channel's source.
    bool loadPad(uint32_t pad, const std::string& path)
    {
        manager().loadMedia(path, pad);
        return waitForSource(pad);
    }

    bool waitForSource(uint32_t pad)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            if (manager().bufferedMediaSource(pad)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A control source moves the control, then the main-thread poll applies it.
    void moveControl(ControlEnum number, bool on)
    {
        controls->lockControlDefinitions();
        ControlDefinition* definition = controls->controlDefinition(number);
        setControlDefinitionOn(definition, on);
        touchControlDefinition(definition);
        controls->unlockControlDefinitions();
        sampler->pollTick(controls.get());
    }

    // The decks' mix is red and blue; the sample is green.
    bool sampleShown()
    {
        const RGBA colour = centre();
        return colour[1] > 180 && colour[2] < 60;
    }

    // Runs frames until the centre shows (or no longer shows) the sample.
    bool stepUntilShown(bool shown, int frames = 200)
    {
        for (int frame = 0; frame < frames; ++frame) {
            step();
            if (sampleShown() == shown) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    void changeSettings(uint32_t pad, const std::function<void(SamplerSettings&)>& change)
    {
        manager().changeSamplerSettings(pad, change);
    }

    std::unique_ptr<ControlManager> controls;
    std::unique_ptr<SamplerServices> sampler;
    std::filesystem::path settingsFolder;
};

TEST_F(SamplerFrameTest, HeldPadPlaysOverTheMixUntilReleased)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    ASSERT_FALSE(sampleShown());
    changeSettings(0, [](SamplerSettings& settings) { settings._playMode = kSamplePlayWhileHeld; });
    ASSERT_TRUE(loadPad(0, greenClip()));

    moveControl(control::SampleStart, true);
    EXPECT_TRUE(manager().samplerChannel(0)->isPlaying());
    EXPECT_TRUE(stepUntilShown(true));
    const RGBA colour = centre();
    EXPECT_NEAR(colour[1], 0xE0, 12);

    moveControl(control::SampleStart, false);
    EXPECT_FALSE(manager().samplerChannel(0)->isPlaying());
    EXPECT_TRUE(stepUntilShown(false));
}

TEST_F(SamplerFrameTest, OneShotEndsWithItsClipAndALoopGoesOn)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    changeSettings(1, [](SamplerSettings& settings) { settings._loop = true; });
    ASSERT_TRUE(loadPad(0, greenClip()));
    ASSERT_TRUE(loadPad(1, greenClip()));

    moveControl(control::SampleStart + 0, true);
    moveControl(control::SampleStart + 1, true);
    ASSERT_TRUE(stepUntilShown(true));
    // Three seconds of frames over a two-second clip.
    for (int frame = 0; frame < 180; ++frame)
        step();
    EXPECT_FALSE(manager().samplerChannel(0)->isPlaying());
    EXPECT_NEAR(manager().samplerChannel(0)->timeSource()->mediaTime(), 0.0, 1e-9);  // rewound
    EXPECT_TRUE(manager().samplerChannel(1)->isPlaying());
    EXPECT_TRUE(sampleShown());

    moveControl(control::SampleStopStart + 1, true);
    EXPECT_FALSE(manager().samplerChannel(1)->isPlaying());
    EXPECT_TRUE(stepUntilShown(false));
}

TEST_F(SamplerFrameTest, BankControlSwitchesThePadsMedia)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    manager().setCurrentSamplerBank(2);
    manager().loadMedia(greenClip(), 0);
    manager().setCurrentSamplerBank(0);
    EXPECT_FALSE(manager().samplerChannel(0)->mediaPath());

    // Two bank controls in one poll: the higher one wins.
    controls->lockControlDefinitions();
    for (ControlEnum bank : {control::SampleBankStart + 2, control::SampleBankStart + 1}) {
        setControlDefinitionOn(controls->controlDefinition(bank), true);
        touchControlDefinition(controls->controlDefinition(bank));
    }
    controls->unlockControlDefinitions();
    sampler->pollTick(controls.get());
    EXPECT_EQ(manager().currentSamplerBankIndex(), 2u);
    ASSERT_TRUE(waitForSource(0));

    moveControl(control::SampleStart, true);
    EXPECT_TRUE(stepUntilShown(true));
}

TEST_F(SamplerFrameTest, SyncedPadFollowsTheDeckTempoAndItsCurveTheBeat)
{
    ScriptedBeat dj;
    loop.settings().useExternalControl.store(true);
    parts.mixer.services.externalControl = &dj;
    loop.setParts(parts);
    ASSERT_TRUE(loadBothDecks());
    for (int frame = 0; frame < 30; ++frame)
        step();
    changeSettings(0, [](SamplerSettings& settings) {
        settings._playRateMode = kSamplePlayRateSyncToBPM;
        settings._loop = true;
        // Centred on the beat, one picture width to the right half a beat later.
        settings._positionXMappingData._graphMode = kSampleGraphBeats;
        const MappingVector points[] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
        setMappingGraphPoints(&settings._positionXMappingData._graph, points, 3);
    });
    ASSERT_TRUE(loadPad(0, greenClip()));

    moveControl(control::SampleStart, true);
    EXPECT_DOUBLE_EQ(manager().samplerChannel(0)->playRate(), 128.0 / 120.0);
    EXPECT_TRUE(stepUntilShown(true));
    dj.beat.store(3.5f);
    EXPECT_TRUE(stepUntilShown(false, 10));
    dj.beat.store(4.0f);
    EXPECT_TRUE(stepUntilShown(true, 10));
}

// A pad whose decoder cannot keep pace: without a decode thread one picture is decoded a frame,
// while each frame moves the clock on by a fifth of a second, and the pad's ring holds only a
// few of its 320 x 240 pictures. Often no picture is ready for the frame (at each wrap of the
// loop at least); the pad must then go on showing its last one, never the mix beneath it.
TEST_F(SamplerFrameTest, APadWithoutAPictureReadyGoesOnShowingItsLastOne)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    changeSettings(0, [](SamplerSettings& settings) { settings._loop = true; });
    manager().samplerChannel(0)->setCacheSize(1);
    const std::string clip =
        mediaFixture("sample-green-320.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=320x240:r=25:d=2", "-c:v",
                                              "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    VideoSource::setDecodeThreadsAllowed(false);
    const bool loaded = loadPad(0, clip);
    VideoSource::setDecodeThreadsAllowed(true);
    ASSERT_TRUE(loaded);
    const auto video = std::dynamic_pointer_cast<VideoSource>(manager().bufferedMediaSource(0));
    ASSERT_TRUE(video && video->isMediaReady());
    ASSERT_FALSE(video->isThreaded());

    moveControl(control::SampleStart, true);
    ASSERT_TRUE(stepUntilShown(true));
    int withoutPicture = 0;
    for (int frame = 0; frame < 100; ++frame) {
        nowNs += 200'000'000;
        ASSERT_TRUE(link->step(nowNs));
        // No decode thread: the ring is as the frame's preparation found it.
        MediaSourceBuffer& ring = *video->frameRing();
        ring.lockObject();
        if (ring.decodedFrameNearest(ring.currentFrame()) < 1) ++withoutPicture;
        ring.unlockObject();
        ASSERT_TRUE(sampleShown()) << "the mix showed through the pad at frame " << frame << " (" << withoutPicture
                                   << " frames without a picture so far)";
    }
    EXPECT_TRUE(manager().samplerChannel(0)->isPlaying());
    EXPECT_GE(withoutPicture, 5) << "the pad always had a picture: the test did not starve its decoder";
}

// Runs an action once in the next frame, after its sources are prepared and before they are
// drawn: what the main thread or a decode thread may do while the display-link thread draws.
class BetweenPreparationAndDraw : public CompositionParameterService {
public:
    void updateCompositions(const std::array<MediaSource*, 3>&) override
    {
        if (action) std::exchange(action, nullptr)();
    }
    std::function<void()> action;
};

// A playing pad whose decoder is held back (a busy machine) while, in the middle of a frame, its
// prepared picture leaves the ring or its play head moves on to one the ring lacks: the frame
// and every frame after it, the decoder still held, show the pad's last picture over the mix
// (its pictures have alpha: a pad without one would let the mix through). Released, the decoder
// catches up and the pad plays on.
TEST_F(SamplerFrameTest, APadWhoseDecoderIsHeldBackNeverShowsTheMixBeneathIt)
{
    const std::string clip =
        mediaFixture("sample-green-320.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=320x240:r=25:d=2", "-c:v",
                                              "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    struct Case {
        const char* name;
        std::function<void(SamplerChannel&, VideoSource&)> midFrame;
    };
    const Case cases[] = {
        // As a change of the cache preference does on the main thread: the ring is emptied.
        {"the ring lets its pictures go", [](SamplerChannel&, VideoSource& video) { video.setCacheSize(1); }},
        // The pad pressed again, to play from a point its decoder has not reached.
        {"the play head moves on",
         [](SamplerChannel& pad, VideoSource&) {
             pad.setPlayFromTime(1.5);
             pad.restart();
         }},
    };
    BetweenPreparationAndDraw between;
    parts.mixer.services.compositionParameters = &between;
    loop.setParts(parts);
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    changeSettings(0, [](SamplerSettings& settings) { settings._loop = true; });
    manager().samplerChannel(0)->setCacheSize(1);  // a ring of a few pictures
    ASSERT_TRUE(loadPad(0, clip));
    const auto video = std::dynamic_pointer_cast<VideoSource>(manager().bufferedMediaSource(0));
    ASSERT_TRUE(video && video->isMediaReady() && video->isThreaded());
    SamplerChannel& pad = *manager().samplerChannel(0);

    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        pad.setPlayFromTime(0.0);
        moveControl(control::SampleStart, true);
        moveControl(control::SampleStart, false);
        ASSERT_TRUE(pad.isPlaying());
        ASSERT_TRUE(stepUntilShown(true));
        video->holdDecoding(true);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!video->decodingHeldBack() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(video->decodingHeldBack()) << "the decode thread did not stop decoding";
        between.action = [&] { each.midFrame(pad, *video); };
        for (int frame = 0; frame < 30; ++frame) {
            step();
            ASSERT_TRUE(sampleShown()) << "the mix showed through the pad " << frame << " frames after";
        }
        EXPECT_FALSE(between.action) << "the frame never ran the action";
        video->holdDecoding(false);
        for (int frame = 0; frame < 30; ++frame) {
            step();
            ASSERT_TRUE(sampleShown()) << "the mix showed through the pad " << frame << " frames after its release";
        }
        ASSERT_TRUE(pad.isPlaying());
        moveControl(control::SampleStopStart, true);
        moveControl(control::SampleStopStart, false);
        ASSERT_TRUE(stepUntilShown(false));
    }
    parts.mixer.services.compositionParameters = nullptr;
    loop.setParts(parts);
}

// Pads swapped and pasted on the main thread while the display-link thread renders: the frame
// reads the banks under the sampler lock, so it never sees a half-copied pad (run once under
// ThreadSanitizer).
TEST_F(SamplerFrameTest, SwapAndPasteWhileFramesRun)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(loadPad(0, greenClip()));
    changeSettings(0, [](SamplerSettings& settings) { settings._compositionMode = "Screen"; });

    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop.load()) {
            nowNs += 1'000'000'000 / 60;
            link->step(nowNs);
        }
    });
    pugi::xml_document copy;
    SamplerSettings pasted;
    pasted._playMode = kSamplePlayStop;
    pasted._compositionMode = "Multiply";
    spitSamplerSettingsXML(pasted, "Pasteboard", copy);
    for (int round = 0; round < 20; ++round) {
        manager().swapChannels(0, 1);
        manager().pasteSample(2 + round % 6, copy.child("sample"));
        QCoreApplication::processEvents();
    }
    stop.store(true);
    frames.join();

    const SamplerBank& bank = manager().currentSamplerBank();
    EXPECT_EQ(bank.mediaPath(0), greenClip());  // an even number of swaps
    EXPECT_EQ(bank.samplerSettings(0)->_compositionMode, "Screen");
    for (uint32_t pad = 2; pad < 8; ++pad) {
        EXPECT_EQ(bank.samplerSettings(pad)->_compositionMode, "Multiply") << pad;
        EXPECT_FALSE(bank.mediaPath(pad)) << pad;
    }
}

}  // namespace
}  // namespace prasket::test
