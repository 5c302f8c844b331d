// Whole frames, headless: two generated clips (red-tinted on deck A, blue-tinted on deck B) loaded
// on real decks, handed over to a real renderer on an EGL context, with the display link in
// manual-step mode driving the frame loop. Each picture carries its frame index in its green
// (10 x index mod 25). Header-only, for the test programs that link the application core; a test
// adds what it plugs into the frame loop to `parts` and hands them over again with setParts.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/DisplayLinkCallback.h"
#include "app/FrameLoop.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "platform/DisplayLink.h"
#include "platform/DisplayLock.h"
#include "render/OpenGLInfo.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "render/UnitStages.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

// The renderer's context: the test's EGL context with a framebuffer standing in for the view.
class ViewContext : public RenderContext {
public:
    static constexpr int kWidth = 64, kHeight = 48;

    explicit ViewContext(EglContext& context) : context_(context), view(kWidth, kHeight) {}
    bool makeCurrent() override
    {
        const bool current = context_.makeCurrent();
        view.bind();
        return current;
    }
    // Releases the context too: frames and the hand-over take it on different threads.
    void doneCurrent() override
    {
        RectFramebuffer::unbind();
        context_.doneCurrent();
    }
    void swapBuffers() override { ++swaps; }

    EglContext& context_;
    RectFramebuffer view;
    int swaps = 0;
};

class FrameLoopFixture : public GLTest {
protected:
    static constexpr int kWidth = ViewContext::kWidth, kHeight = ViewContext::kHeight;
    static constexpr double kFramesPerSecond = 25.0;

    // 64 x 48 at 25 frames per second; green = 10 x (frame index mod 25).
    static std::filesystem::path tintedClip(const std::string& name, const std::string& red, const std::string& blue)
    {
        return mediaFixture(name, {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=4", "-vf",
                                   "geq=r=" + red + ":g='10*mod(N\\,25)':b=" + blue, "-c:v", "libx264", "-g", "5",
                                   "-bf", "0", "-pix_fmt", "yuv420p", "-crf", "4"});
    }

    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        ensureEventLoop();
        VideoSource::load();
        view = std::make_shared<ViewContext>(context());
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->setOpenGLContext(view);
        for (unsigned index = 0; index < 2; ++index) {
            decks[index] = std::make_shared<Deck>();
            decks[index]->setEjectAction(ActionObject<Deck>::actionObject(
                [this, index](Deck* deck) { loop.beginLoadingMediaSource(index, *deck); }));
            decks[index]->setCompleteLoadAction(
                ActionObject<Deck>::actionObject([this, index](Deck* deck) { loop.takeMediaSource(index, *deck); }));
            deckManager.setDeck(decks[index], index);
        }
        deckManager.setIsSmoothed(false);
        parts.mixer.deckManager = &deckManager;
        parts.renderer = renderer.get();
        parts.displayLock = &displayLock;
        parts.mainThreadContext = view.get();
        loop.setParts(parts);
        loop.setOutputTarget(view, {kWidth, kHeight});
        loop.renderSettings().enableAntiAliasing = false;

        DisplayLinkCallback::Hooks hooks;
        hooks.secondsNow = [this] { return nowNs * 1e-9; };
        hooks.refreshPeriods = [] { return FrameRateMeter::RefreshPeriods{1.0 / 60.0, 1.0 / 60.0}; };
        hooks.firstFrame = [] {};
        hooks.renderFrame = [this](const auto& output, const auto& now, double t) { loop.renderGL(output, now, t); };
        hooks.abandonFrame = [this] { view->doneCurrent(); };  // as the application releases its context
        callback = std::make_unique<DisplayLinkCallback>(&displayLock, std::move(hooks));
        link = std::make_unique<platform::DisplayLink>(
            [this](const auto& now, const auto& output) { callback->outputFrame(now, output); },
            platform::DisplayLink::Mode::ManualStep);
        link->setRefreshRate(60.0);
        link->start();
    }

    void TearDown() override
    {
        link->stop();
        for (auto& deck : decks)
            deck->ejectMedia();
        context().makeCurrent();
        renderer.reset();
        GLTest::TearDown();
    }

    // The renderer's only effect unit: built-in effect `tag` inverts the picture.
    void useInvertAsEffect(uint32_t tag)
    {
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(tag, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        UnitSources unitSources;
        unitSources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(unitSources)));
    }

    // Loads both clips and waits (running the event loop for the decks' load timers) until the
    // frame loop holds both sources.
    bool loadBothDecks()
    {
        using namespace std::chrono_literals;
        decks[0]->loadMedia(tintedClip("tint-red.mp4", "220", "20").string());
        decks[1]->loadMedia(tintedClip("tint-blue.mp4", "20", "220").string());
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            displayLock.lock();
            const bool both = loop.source(0) && loop.source(1);
            displayLock.unlock();
            if (both) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // One refresh of the display link, 1/60 s after the last.
    void step()
    {
        nowNs += 1'000'000'000 / 60;
        ASSERT_TRUE(link->step(nowNs));
    }

    // Runs frames until both decks have a decoded picture in the frame.
    bool stepUntilBothPrepared()
    {
        for (int frame = 0; frame < 400; ++frame) {
            step();
            const RenderAttributes* attributes = loop.lastRenderAttributes();
            if (attributes && attributes->channelAttributes(0)->preparedFrames > 0 &&
                attributes->channelAttributes(1)->preparedFrames > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    RGBA centre()
    {
        view->makeCurrent();
        const RGBA colour = view->view.pixel(kWidth / 2, kHeight / 2);
        view->doneCurrent();
        return colour;
    }

    double mediaTime(unsigned deck)
    {
        displayLock.lock();
        const double time = loop.source(deck)->timeSource()->mediaTime();
        displayLock.unlock();
        return time;
    }

    std::shared_ptr<ViewContext> view;
    std::unique_ptr<OpenGLRenderer> renderer;
    platform::DisplayLock displayLock;
    std::shared_ptr<Deck> decks[2];
    DeckManager deckManager;
    FrameLoop loop;
    FrameLoopParts parts;
    std::unique_ptr<DisplayLinkCallback> callback;
    std::unique_ptr<platform::DisplayLink> link;
    int64_t nowNs = 1'000'000'000;
};

}  // namespace prasket::test
