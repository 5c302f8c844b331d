// Compositions let go on the main thread, where their GL context is not current: ejected or
// replaced on a deck while something else still holds them (as a panel may), and the program
// quit with compositions playing on deck A and on a sampler pad. Their GL objects must be
// released in their own context, with frames running and at quit, and nothing may crash.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "LaunchedController.h"
#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "composition/CompositionSource.h"
#include "composition/GLReleaseList.h"
#include "panels/sampler/SamplerView.h"
#include "sampler/SamplerChannel.h"
#include "sampler/SamplerManager.h"
#include "shell/ShellWindows.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::pumpUntil;

class CompositionReleaseTest : public test::LaunchedController {
protected:
    void SetUp() override
    {
        test::LaunchedController::SetUp();
        if (IsSkipped()) return;
        launch();
    }
    static std::string composition(const std::string& name, const char* colour)
    {
        const fs::path file = test::TempHome::path() / name;
        std::ofstream(file) << "/*{}*/\nvoid main() { gl_FragColor = vec4(" << colour << ", 1.0); }\n";
        return file.string();
    }
    Deck& deckA() { return *controller->deckManager()->deck(0); }
    // The composition deck A plays once frames have drawn it.
    std::shared_ptr<MediaSource> playOnDeckA(const std::string& path)
    {
        deckA().loadMedia(path);
        std::shared_ptr<MediaSource> source;
        const bool playing = pumpUntil(
            [&] {
                source = deckA().mediaSource();
                return source && source->path() == path && dynamic_cast<CompositionSource*>(source.get());
            },
            30s);
        EXPECT_TRUE(playing) << path << " never reached deck A";
        EXPECT_TRUE(framesAdvance());
        return source;
    }
    SamplerManager* sampler()
    {
        QWidget* window = controller->shellWindows() ? controller->shellWindows()->samplerWindow() : nullptr;
        auto* view = window ? window->findChild<SamplerView*>("SamplerView") : nullptr;
        return view ? view->samplerManager() : nullptr;
    }
};

TEST_F(CompositionReleaseTest, ALastReferenceDroppedAfterTheDeckLetGoIsReleasedByTheNextFrames)
{
    const std::string red = composition("red.fs", "1.0, 0.0, 0.0");
    const std::string blue = composition("blue.fs", "0.0, 0.0, 1.0");
    const struct {
        const char* action;
        std::function<void()> letGo;
    } cases[] = {
        {"eject while it plays", [&] { deckA().ejectMedia(); }},
        {"load another composition over it", [&] { deckA().loadMedia(blue); }},
    };
    for (const auto& step : cases) {
        std::shared_ptr<MediaSource> held = playOnDeckA(red);
        ASSERT_TRUE(held) << step.action;
        step.letGo();
        ASSERT_TRUE(pumpUntil([&] { return deckA().mediaSource() != held; }, 30s)) << step.action;
        ASSERT_TRUE(framesAdvance()) << step.action;  // the renderer has let it go on its thread
        ASSERT_EQ(held.use_count(), 1) << step.action << ": the test should hold the last reference";
        held.reset();  // on the main thread, without the render context current
        EXPECT_TRUE(pumpUntil([] { return GLReleaseList::pending() == 0; }, 30s))
            << step.action << ": its GL objects were never released";
        EXPECT_TRUE(framesAdvance()) << step.action;
    }
}

// The race at quit depends on which holder lets go last, so the program is quit several times. A
// picture on deck B owns a texture too and goes the same way.
TEST_F(CompositionReleaseTest, QuittingWithCompositionsPlayingReleasesTheirGLObjects)
{
    const std::string red = composition("red.fs", "1.0, 0.0, 0.0");
    const std::string green = composition("green.fs", "0.0, 1.0, 0.0");
    const fs::path picture =
        test::mediaFixture("quit-picture.png", {"-f", "lavfi", "-i", "testsrc=s=64x48:d=1", "-frames:v", "1"});
    ASSERT_FALSE(picture.empty());
    for (int run = 0; run < 4; ++run) {
        if (run > 0) {
            test::LaunchedController::SetUp();
            launch();
        }
        ASSERT_TRUE(controller) << run;
        playOnDeckA(red);
        Deck& deckB = *controller->deckManager()->deck(1);
        deckB.loadMedia(picture.string());
        EXPECT_TRUE(pumpUntil([&] { return deckB.mediaSource() && deckB.mediaSource()->isMediaReady(); }, 30s)) << run;
        SamplerManager* pads = sampler();
        ASSERT_TRUE(pads) << "the Samples window has its panel";
        pads->samplerChannel(0)->loadMedia(green);
        EXPECT_TRUE(pumpUntil([&] { return pads->bufferedMediaSource(0) != nullptr; }, 30s)) << run;
        EXPECT_TRUE(framesAdvance()) << run;
        controller->applicationWillTerminate();
        controller.reset();
        EXPECT_EQ(GLReleaseList::pending(), 0u) << "quit " << run << " left GL objects unreleased";
    }
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

// A composition loaded while the output is hidden must be made with its context current (or
// wait for it) and play once the output shows again.
TEST_F(CompositionReleaseTest, ACompositionLoadedWhileTheOutputIsHiddenPlaysWhenItShows)
{
    const std::string red = composition("red.fs", "1.0, 0.0, 0.0");
    controller->deckManager()->setMix(0.0);
    controller->outputWindow()->hide();
    ASSERT_TRUE(pumpUntil([&] { return !controller->outputWindow()->outputMixSurface()->isExposed(); }, 10s));
    deckA().loadMedia(red);
    ASSERT_TRUE(framesAdvance()) << "no frames while the output is hidden";
    controller->outputWindow()->show();
    EXPECT_TRUE(pumpUntil(
        [&] {
            const QImage picture = controller->shellWindows()->hooks().captureOutput(QSize(64, 48));
            if (picture.isNull()) return false;
            const QColor centre = picture.pixelColor(32, 24);
            return centre.red() > 230 && centre.green() < 25 && centre.blue() < 25;
        },
        30s))
        << "the composition never reached the output";
    EXPECT_TRUE(dynamic_cast<CompositionSource*>(deckA().mediaSource().get()));
}

}  // namespace
}  // namespace prasket
