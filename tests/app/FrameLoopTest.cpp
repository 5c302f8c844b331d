// Whole frames through the frame loop with real decks and renderer (support/FrameLoopFixture.h):
// the crossfader's ends and blend, pictures following the media clock, image capture, and eject
// while frames run.
#include <epoxy/egl.h>  // before any other GL header

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <new>
#include <thread>

#include "DeckFixture.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/DisplayLinkCallback.h"
#include "app/ExternalControlFrameAdapter.h"
#include "app/FrameLoop.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "app/OutputMathController.h"
#include "effects/BuiltInEffects.h"
#include "effects/EdgeEffects.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "platform/DisplayLink.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLInfo.h"
#include "render/InternalAssertion.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/OpenGLRendererStages.h"
#include "render/RenderAttributes.h"
#include "render/UnitStages.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/PlatraSimulator.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
using test::RGBA;

using FrameLoopTest = test::FrameLoopFixture;

TEST_F(FrameLoopTest, CrossfaderShowsDeckATheBlendAndDeckB)
{
    ASSERT_TRUE(loadBothDecks());
    struct Case {
        float mix;
        int red, blue;
    };
    const Case cases[] = {{0.0f, 220, 20}, {0.5f, 120, 120}, {1.0f, 20, 220}};
    for (const Case& c : cases) {
        deckManager.setSmoothedMix(c.mix);
        ASSERT_TRUE(stepUntilBothPrepared());
        step();
        const RGBA colour = centre();
        EXPECT_NEAR(colour[0], c.red, 12) << "mix " << c.mix;
        EXPECT_NEAR(colour[2], c.blue, 12) << "mix " << c.mix;
        EXPECT_FLOAT_EQ(loop.lastRenderAttributes()->transitionAttributes()->mix, c.mix);
    }
    EXPECT_GT(view->swaps, 0);
    EXPECT_EQ(loop.framesRendered(), uint64_t(view->swaps));
}

TEST_F(FrameLoopTest, FramesShownAdvanceWithTheMediaClock)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const double start = mediaTime(0);
    int lastIndex = -1, advances = 0;
    for (int frame = 0; frame < 60; ++frame) {
        step();
        if (loop.lastRenderAttributes()->channelAttributes(0)->preparedFrames == 0) continue;
        // The picture shown is the one of the clock's time (green = 10 x index mod 25).
        const int expected = int(std::floor(mediaTime(0) * kFramesPerSecond + 1e-6)) % 25;
        const int shown = int(std::lround(centre()[1] / 10.0));
        const int apart = (shown - expected + 25) % 25;  // the index wraps after 24
        EXPECT_TRUE(apart <= 1 || apart == 24) << shown << " shown for " << expected << " at " << mediaTime(0);
        if (shown != lastIndex) ++advances;
        lastIndex = shown;
    }
    // 60 refreshes at 60 Hz are one second of media: 25 pictures, most of them seen.
    EXPECT_NEAR(mediaTime(0) - start, 1.0, 0.05);
    EXPECT_GE(advances, 15);
}

TEST_F(FrameLoopTest, CaptureCountsOnlyAThumbnailThatWasWritten)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "thumbnails";

    loop.thumbnailWriter().setFolder((folder / "missing").string());  // the write fails
    loop.requestImageCapture(0, "deckA");
    step();
    loop.thumbnailWriter().waitUntilIdle();
    EXPECT_FALSE(loop.imageCaptured(0));

    std::filesystem::create_directories(folder);
    loop.thumbnailWriter().setFolder(folder.string());
    loop.requestImageCapture(0, "deckA");
    loop.requestImageCapture(1, "deckB");
    step();  // deck A's request wins
    loop.thumbnailWriter().waitUntilIdle();
    EXPECT_TRUE(loop.imageCaptured(0));
    EXPECT_FALSE(loop.imageCaptured(1));
    step();
    loop.thumbnailWriter().waitUntilIdle();
    EXPECT_TRUE(loop.imageCaptured(1));

    for (const auto& [name, red] : {std::pair{"deckA", true}, std::pair{"deckB", false}}) {
        const QImage thumbnail((folder / (std::string(name) + ".jpg")).string().c_str());
        ASSERT_EQ(thumbnail.size(), QSize(128, 96)) << name;
        const QColor colour = thumbnail.pixelColor(64, 48);
        EXPECT_EQ(colour.red() > colour.blue(), red) << name;
    }
}

TEST_F(FrameLoopTest, EjectUnderTheDisplayLockWhileFramesRun)
{
    ASSERT_TRUE(loadBothDecks());
    link->stop();
    // The display link's own thread now runs frames while the main thread ejects and reloads.
    auto threaded = std::make_unique<platform::DisplayLink>(
        [this](const auto& now, const auto& output) { callback->outputFrame(now, output); });
    context().doneCurrent();
    threaded->setRefreshRate(240.0);
    threaded->start();
    for (int round = 0; round < 4; ++round) {
        decks[round % 2]->ejectMedia();
        displayLock.lock();
        EXPECT_FALSE(loop.source(round % 2));
        displayLock.unlock();
        std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(loadBothDecks());
        std::this_thread::sleep_for(20ms);
    }
    threaded->stop();
    context().makeCurrent();
    EXPECT_GT(loop.framesRendered(), 0u);
}

// The channel-effect stage, failing while armed: with an internal assertion, then out of memory.
class ThrowingStages : public OpenGLRendererStages {
public:
    OpenGLFBOKit* renderChannelEffect(OpenGLRenderer&, int32_t, OpenGLFBOKit* input, const RenderChannelAttributes*,
                                      double) override
    {
        if (assertionFailures > 0) {
            --assertionFailures;
            failInternalAssertion("renderChannelEffect", "injected");
        }
        if (allocationFailures > 0) {
            --allocationFailures;
            throw std::bad_alloc();
        }
        return input;
    }
    int assertionFailures = 0;
    int allocationFailures = 0;
};

TEST_F(FrameLoopTest, AFrameWhoseStageThrowsIsSkippedAndTheMixGoesOn)
{
    auto owned = std::make_unique<ThrowingStages>();
    ThrowingStages& stages = *owned;
    renderer->setStages(std::move(owned));
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const uint64_t before = loop.framesRendered();

    stages.assertionFailures = 2;
    stages.allocationFailures = 2;
    for (int frame = 0; frame < 4; ++frame) {
        step();
        EXPECT_FALSE(displayLock.isLocked()) << frame;
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << frame;  // the context was let go
    }
    EXPECT_EQ(callback->failedFrames(), 4u);
    EXPECT_EQ(loop.framesRendered(), before);

    // The next frames render deck A as before, and the main thread still gets the lock.
    step();
    step();
    EXPECT_EQ(loop.framesRendered(), before + 2);
    const RGBA colour = centre();
    EXPECT_NEAR(colour[0], 220, 12);
    EXPECT_NEAR(colour[2], 20, 12);
    decks[1]->ejectMedia();
    displayLock.lock();
    EXPECT_FALSE(loop.source(1));
    displayLock.unlock();
}

// What the frame loop's members go through when it goes: a context whose end is seen.
class WatchedContext : public RenderContext {
public:
    explicit WatchedContext(std::atomic<bool>& gone) : gone_(gone) {}
    ~WatchedContext() override { gone_ = true; }
    bool makeCurrent() override { return false; }
    void doneCurrent() override {}
    void swapBuffers() override {}

private:
    std::atomic<bool>& gone_;
};

TEST(FrameLoopTeardown, TheThumbnailWriterFinishesBeforeTheRestOfTheLoopGoes)
{
    std::atomic<bool> contextGone{false};
    std::atomic<bool> completionSawTheLoopWhole{false};
    auto frameLoop = std::make_unique<FrameLoop>();
    frameLoop->setOutputTarget(std::make_shared<WatchedContext>(contextGone), Size{64, 48});
    // An empty picture fails at once; the completion then outlasts the start of the tear-down.
    frameLoop->thumbnailWriter().write({}, "late", [&](bool) {
        std::this_thread::sleep_for(150ms);
        completionSawTheLoopWhole = !contextGone;
    });
    frameLoop.reset();
    EXPECT_TRUE(contextGone);
    EXPECT_TRUE(completionSawTheLoopWhole);
}

// The DJ software scratches deck A forward, back and forward again (the simulator as the peer,
// through the real link): the pictures shown follow the record both ways.
TEST_F(FrameLoopTest, AScratchInTheDJSoftwareShowsTheFramesBackAndForth)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    const djlink::PlatraLinkSettings settings = test::PlatraSimulator::linkSettings();
    test::PlatraSimulator peer(false, settings.platraDJIdentifier, "1.0",
                               test::PlatraSimulator::keyFolder() / "pllv_shar1");
    peer.start();
    djlink::ExternalControl front(std::make_unique<djlink::PlatraExternalControl>(settings));
    ASSERT_TRUE(front.connect());
    ExternalControlFrameAdapter adapter(front);
    FrameLoopParts parts;
    parts.mixer.deckManager = &deckManager;
    parts.mixer.services.externalControl = &adapter;
    parts.renderer = renderer.get();
    parts.displayLock = &displayLock;
    parts.mainThreadContext = view.get();
    displayLock.lock();
    loop.setParts(parts);
    loop.settings().useExternalControl = true;
    displayLock.unlock();

    // Positions in the middle of pictures 5..15 (0.2 s to 0.6 s), so the look-ahead of a
    // refresh at the platter's speed stays inside the same picture.
    std::vector<std::pair<int, double>> script;  // picture, speed
    for (int picture = 5; picture <= 15; ++picture)
        script.push_back({picture, 1.0});
    for (int picture = 14; picture >= 5; --picture)
        script.push_back({picture, -1.0});
    for (int picture = 6; picture <= 12; ++picture)
        script.push_back({picture, 1.0});
    std::vector<int> shown;
    for (const auto& [picture, speed] : script) {
        ASSERT_EQ(peer.send("velocity 0 " + std::to_string(speed)), "ok");
        ASSERT_EQ(peer.send("position 0 " + std::to_string((picture + 0.5) / kFramesPerSecond)), "ok");
        int seen = -1;
        for (int refresh = 0; refresh < 100 && seen != picture; ++refresh) {
            step();
            if (loop.lastRenderAttributes()->channelAttributes(0)->preparedFrames > 0)
                seen = int(std::lround(centre()[1] / 10.0));
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(seen, picture) << "speed " << speed;
        // The record holds still here: so does the picture, refresh after refresh.
        for (int refresh = 0; refresh < 3; ++refresh) {
            step();
            EXPECT_EQ(int(std::lround(centre()[1] / 10.0)), picture) << "held at " << picture;
        }
        shown.push_back(seen);
    }
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(shown[10], 15);     // forward
    EXPECT_EQ(shown[20], 5);      // back
    EXPECT_EQ(shown.back(), 12);  // forward again
}

// Hands the frame loop a border fill that the test switches on and off.
class BorderFillOverlays : public OverlayService {
public:
    void takeOverlayState(const std::array<std::shared_ptr<Preset>, 4>&, Size, OverlayFrame& frame) override
    {
        frame.borderFill = fill;
    }
    std::shared_ptr<BorderFillAttributes> fill = std::make_shared<BorderFillAttributes>();
};

// The output settings work in the real frame loop with the built-in passes installed: deck A
// plays a square picture of diagonal stripes, fitted into the wider output with bars at its
// sides. Each setting switched on changes the picture; switched off again it is as before.
TEST_F(FrameLoopTest, AntiAliasingColourCorrectionAndBorderFillChangeTheOutputPicture)
{
    auto units = std::make_shared<BuiltInUnits>();
    registerBuiltInEffects(*units);
    UnitSources sources;
    sources.builtInUnits = units;
    // The edge effects' tags count from the registry's first entry: start from an empty one, as
    // a launch does, whatever tests ran before in this process.
    EdgeEffectUtils::cleanEdgeEffectUtils();
    registerBuiltInEffectPasses(sources);
    renderer->setStages(std::make_unique<UnitStages>(sources));

    platform::UserDefaults defaults((test::TempHome::path() / "Prasket.conf").string());
    defaults.registerDefaults({{"outputQuality", std::string("100")}, {"quartzCompositionSize", std::string("100")}});
    OutputMathController outputMath(defaults);
    outputMath.setOutputScalingMethod(kScalingFit);
    BorderFillOverlays overlays;
    FrameLoopParts parts;
    parts.mixer.deckManager = &deckManager;
    parts.mixer.services.overlays = &overlays;
    parts.renderer = renderer.get();
    parts.outputMath = &outputMath;
    parts.displayLock = &displayLock;
    parts.mainThreadContext = view.get();
    loop.setParts(parts);

    const auto stripes = test::mediaFixture(
        "diagonal-stripes.mp4", {"-f", "lavfi", "-i", "nullsrc=s=48x48:r=25:d=4", "-vf",
                                 "geq=lum='if(lt(mod(X+Y\\,12)\\,6)\\,235\\,16)':cb=128:cr=128", "-c:v", "libx264",
                                 "-g", "5", "-bf", "0", "-pix_fmt", "yuv420p", "-crf", "4"});
    decks[0]->loadMedia(stripes.string());
    decks[1]->loadMedia(tintedClip("tint-blue.mp4", "20", "220").string());
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limit && !(loop.source(0) && loop.source(1))) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());

    const auto picture = [&] {
        step();
        step();
        view->makeCurrent();
        std::vector<uint8_t> pixels = view->view.read();
        view->doneCurrent();
        return pixels;
    };
    const auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::abs(int(a[i]) - int(b[i])) > 8 || std::abs(int(a[i + 2]) - int(b[i + 2])) > 8) ++count;
        return count;
    };
    const std::vector<uint8_t> plain = picture();
    EXPECT_EQ(plain[(20 * kWidth + 2) * 4], 0) << "the bars are black without border fill";

    loop.renderSettings().enableAntiAliasing = true;
    EXPECT_GT(differing(picture(), plain), 40) << "anti-aliasing softens the stripes' steps";
    loop.renderSettings().enableAntiAliasing = false;
    EXPECT_EQ(differing(picture(), plain), 0);

    loop.renderSettings().outputBrightness = 0.5;
    loop.renderSettings().outputEnableColorCorrection = true;
    const std::vector<uint8_t> darker = picture();
    EXPECT_GT(differing(darker, plain), kWidth * kHeight / 3) << "colour correction halves the brightness";
    loop.renderSettings().outputEnableColorCorrection = false;
    EXPECT_EQ(differing(picture(), plain), 0);

    overlays.fill->_enabled = 1;
    overlays.fill->_selectTag = EdgeEffectUtils::sharedEdgeEffectUtils().getTagForTitle("Invert");
    const std::vector<uint8_t> filled = picture();
    EXPECT_GT(differing(filled, plain), 2 * 8 * kHeight / 3) << "the bars show the inverted edges";
    EXPECT_EQ(differing(std::vector<uint8_t>(filled.begin() + 8 * 4, filled.begin() + 56 * 4),
                        std::vector<uint8_t>(plain.begin() + 8 * 4, plain.begin() + 56 * 4)),
              0)
        << "the picture itself is untouched";
    overlays.fill->_enabled = 0;
    EXPECT_EQ(differing(picture(), plain), 0);
}

}  // namespace
}  // namespace prasket
