// Whole frames through the frame loop with real decks and renderer (support/FrameLoopFixture.h):
// the crossfader's ends and blend, pictures following the media clock, image capture, and eject
// while frames run.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "DeckFixture.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/DisplayLinkCallback.h"
#include "app/ExternalControlFrameAdapter.h"
#include "app/FrameLoop.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "platform/DisplayLink.h"
#include "platform/DisplayLock.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/PlatraSimulator.h"
#include "support/FrameLoopFixture.h"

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

}  // namespace
}  // namespace prasket
