// The effect slots and the transition choice through whole frames, headless: two generated clips
// (red-tinted on deck A, blue-tinted on deck B) on real decks, a real renderer on an EGL context,
// the display link stepped by hand, and the effects plugged in as the application plugs them in.
// Controls are written into the control table the way MIDI and the panels write them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/DisplayLinkCallback.h"
#include "app/EffectsServices.h"
#include "app/FrameLoop.h"
#include "control/ControlManager.h"
#include "effects/EffectUtils.h"
#include "effects/FXVariableManager.h"
#include "effects/TransitionVariableManager.h"
#include "media/VideoSource.h"
#include "platform/DisplayLink.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "render/GLSLDefaultUnit.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "render/TransitionUtils.h"
#include "render/UnitStages.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
using test::RGBA;

constexpr int kWidth = 64, kHeight = 48;
constexpr ControlEnum kMixMode = 5, kFXO1Select = 130, kFXO1Mix = 131;
// Tags under which SetUp registers the two OneDeckTransition units. Both must occur in the shared
// transition list, since the transition test turns them into control values by their place in it.
constexpr uint32_t kShowsDeckB = 26, kShowsDeckA = 27;

// The filter gives each pixel the same red and blue with green at 0, so the centre pixel stands
// for the whole picture. Encoding to yuv420p is lossy even at this quality, hence the tolerance of
// 12 levels where the tests compare colours.
std::filesystem::path tintedClip(const std::string& name, const std::string& red, const std::string& blue)
{
    return test::mediaFixture(
        name, {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=4", "-vf", "geq=r=" + red + ":g=0:b=" + blue, "-c:v",
               "libx264", "-pix_fmt", "yuv420p", "-crf", "4"});
}

// Stands in for the window's context: making it current also binds an offscreen framebuffer, so
// what the renderer draws to its output lands where pixel() can read it. SetUp hands the same
// object to the renderer, the output target and the main thread context.
class ViewContext : public RenderContext {
public:
    explicit ViewContext(test::EglContext& context) : context_(context), view(kWidth, kHeight) {}
    bool makeCurrent() override
    {
        // The context comes first because binding a framebuffer is a GL call and needs a current
        // context; doneCurrent unbinds before releasing for the same reason.
        const bool current = context_.makeCurrent();
        view.bind();
        return current;
    }
    void doneCurrent() override
    {
        test::RectFramebuffer::unbind();
        context_.doneCurrent();
    }
    // Nothing to present: the finished frame stays in the framebuffer until the test reads it.
    void swapBuffers() override {}

    test::EglContext& context_;
    test::RectFramebuffer view;
};

// A transition that shows one deck whatever the mix: the default crossfade held at one end.
class OneDeckTransition : public GLSLDefaultUnit {
public:
    OneDeckTransition(const PluginSize* size, unsigned deck)
        : GLSLDefaultUnit(size), deck(deck), mixLeft(uniformLocation("mix_left"))
    {
    }
    // The attributes are ignored and the base version is not called, so the frame's crossfade has
    // no say here. Deck 0 sets mix_left to 1 and shows deck A, deck 1 sets it to 0 and shows deck
    // B.
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes*) override
    {
        uniform1f(mixLeft, deck == 0 ? 1.0f : 0.0f);
    }
    unsigned deck;
    GLint mixLeft;
};

// Wires the frame path by hand: step() advances the clock and the link, the link calls the
// callback, its renderFrame hook runs the frame loop, and the renderer draws into the view's
// framebuffer. Tests change controls between steps and read the centre pixel afterwards.
class EffectsFrameLoopTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        // The decks' load timers need an event loop (the widget application when there is one).
        if (!QCoreApplication::instance() && !test::widgetApplicationAvailable()) {
            // Static because QCoreApplication keeps references to argc and argv, which must stay
            // valid for as long as it exists.
            static int argc = 1;
            static char name[] = "prasket-test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);  // lives as long as the test program
        }
        VideoSource::load();
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(test::TempHome::path().string(), *defaults);

        // Invert as effect 1; two transitions that each show one deck.
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        // The init capture copies deck into the maker: C++17 does not allow a structured binding
        // to be captured directly, and the maker outlives this loop.
        for (const auto& [tag, deck] : {std::pair{kShowsDeckB, 1u}, std::pair{kShowsDeckA, 0u}})
            units->registerTransitionUnit(
                tag, [deck = deck](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Transition> {
                    return std::make_unique<OneDeckTransition>(&arguments.size, deck);
                });
        view = std::make_shared<ViewContext>(context());
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->setOpenGLContext(view);
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));

        for (unsigned index = 0; index < 2; ++index) {
            decks[index] = std::make_shared<Deck>();
            // Set before a test loads a clip, so the finished load reaches the frame loop;
            // loadBothDecks then waits for loop.source. The index is captured by value because the
            // actions run after this loop has ended.
            decks[index]->setCompleteLoadAction(
                ActionObject<Deck>::actionObject([this, index](Deck* deck) { loop.takeMediaSource(index, *deck); }));
            decks[index]->setEjectAction(ActionObject<Deck>::actionObject(
                [this, index](Deck* deck) { loop.beginLoadingMediaSource(index, *deck); }));
            deckManager.setDeck(decks[index], index);
        }
        // The tests read the picture one frame after a change, so a mix still gliding towards its
        // target would give the wrong colours.
        deckManager.setIsSmoothed(false);
        FrameLoopParts parts;
        parts.mixer.deckManager = &deckManager;
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        parts.renderer = renderer.get();
        parts.displayLock = &displayLock;
        parts.mainThreadContext = view.get();
        loop.setParts(parts);
        loop.setOutputTarget(view, {kWidth, kHeight});
        loop.renderSettings().enableAntiAliasing = false;

        DisplayLinkCallback::Hooks hooks;
        // Time comes from nowNs, not from a real clock, so it stands still between steps and does
        // not depend on how fast the machine is.
        hooks.secondsNow = [this] { return nowNs * 1e-9; };
        hooks.refreshPeriods = [] { return FrameRateMeter::RefreshPeriods{1.0 / 60.0, 1.0 / 60.0}; };
        hooks.firstFrame = [] {};
        hooks.renderFrame = [this](const auto& output, const auto& now, double t) { loop.renderGL(output, now, t); };
        callback = std::make_unique<DisplayLinkCallback>(&displayLock, std::move(hooks));
        link = std::make_unique<platform::DisplayLink>(
            [this](const auto& now, const auto& output) { callback->outputFrame(now, output); },
            platform::DisplayLink::Mode::ManualStep);
        link->setRefreshRate(60.0);
        link->start();
    }

    void TearDown() override
    {
        // Stopping the link comes first, since the frame loop still holds a plain pointer to the
        // renderer destroyed below. The renderer goes while the context is current so that it can
        // release GL objects, and the control definitions are freed last.
        link->stop();
        for (auto& deck : decks)
            deck->ejectMedia();
        context().makeCurrent();
        renderer.reset();
        effects.reset();
        freeControlDefinitions();
        GLTest::TearDown();
    }

    // Loading finishes asynchronously, so this pumps the event loop that the decks' timers need
    // and polls under the display lock. Returns false if either source is still absent after 20
    // seconds.
    bool loadBothDecks()
    {
        decks[0]->loadMedia(tintedClip("fx-red.mp4", "220", "20").string());
        decks[1]->loadMedia(tintedClip("fx-blue.mp4", "20", "220").string());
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

    // Integer division makes a step 16,666,666 ns, a fraction of a nanosecond short of 1/60 s. The
    // function returns void because ASSERT_TRUE requires it; a failed assertion leaves this
    // function but not its caller.
    void step()
    {
        nowNs += 1'000'000'000 / 60;
        ASSERT_TRUE(link->step(nowNs));
    }

    // The stepped clock runs ahead of real time, so the short sleep gives background decoding a
    // chance to deliver. The attributes are checked for null before use, and the wait gives up
    // after 400 frames, about 6.7 s of link time.
    bool stepUntilBothPrepared()
    {
        for (int frame = 0; frame < 400; ++frame) {
            step();
            const RenderAttributes* attributes = loop.lastRenderAttributes();
            if (attributes && attributes->channelAttributes(0)->preparedFrames > 0 &&
                attributes->channelAttributes(1)->preparedFrames > 0)
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    // Writes a control as MIDI or a panel writes it: the value, then the touch.
    void writeControl(ControlEnum number, double value)
    {
        // The lock covers the lookup, the value and the touch, so another holder of the lock
        // cannot see the new value without its touch.
        controls.lockControlDefinitions();
        ControlDefinition* definition = controls.controlDefinition(number);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        controls.unlockControlDefinitions();
    }

    RGBA centreAfterAFrame()
    {
        step();
        // Binds the view's framebuffer again, so that pixel() reads the frame just drawn.
        view->makeCurrent();
        const RGBA colour = view->view.pixel(kWidth / 2, kHeight / 2);
        view->doneCurrent();
        return colour;
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    ControlManager controls;
    std::shared_ptr<ViewContext> view;
    std::unique_ptr<OpenGLRenderer> renderer;
    platform::DisplayLock displayLock;
    std::shared_ptr<Deck> decks[2];
    DeckManager deckManager;
    FrameLoop loop;
    // Members are destroyed in reverse order, so the link goes before the callback it calls, and
    // the callback before the loop its hooks use.
    std::unique_ptr<DisplayLinkCallback> callback;
    std::unique_ptr<platform::DisplayLink> link;
    int64_t nowNs = 1'000'000'000;
};

TEST_F(EffectsFrameLoopTest, EffectSelectedThroughTheControlTableChangesTheOutput)
{
    ASSERT_TRUE(loadBothDecks());
    // Mix 0 is deck A alone, hence the red clip's 220 and 20 below.
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const RGBA plain = centreAfterAFrame();
    EXPECT_NEAR(plain[0], 220, 12);
    EXPECT_NEAR(plain[2], 20, 12);

    // The control's 0..1 range is spread over 30 effects, so a tag is its value times 29: 1/29
    // gives tag 1.
    writeControl(kFXO1Select, 1.0 / 29.0);  // Invert among the effects 0..29
    writeControl(kFXO1Mix, 1.0);
    const RGBA inverted = centreAfterAFrame();
    EXPECT_EQ(loop.lastMixerFrame().effectSlots[2].effectTag, 1);
    // Inversion turns 220 into 35 and 20 into 235, far outside the tolerance around the plain
    // colours, so an effect that did not run would fail here.
    EXPECT_NEAR(inverted[0], 255 - 220, 12);
    EXPECT_NEAR(inverted[2], 255 - 20, 12);

    writeControl(kFXO1Mix, 0.0);  // no mix: the picture as it was
    const RGBA unmixed = centreAfterAFrame();
    EXPECT_NEAR(unmixed[0], 220, 12);
}

TEST_F(EffectsFrameLoopTest, TransitionSelectedThroughTheControlTableIsTheOneDrawn)
{
    ASSERT_TRUE(loadBothDecks());
    // At half mix an ordinary crossfade would give about 120 in both red and blue, which matches
    // neither expected 20 nor 220. The colours below therefore prove that the selected transition
    // was drawn.
    deckManager.setSmoothedMix(0.5f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::vector<uint32_t> tags = TransitionUtils::sharedTransitionUtils().allTags();
    // The control value for a tag is its index over the last index: in a list of five, the third
    // is 2/4 = 0.5. A tag not in the list would give a value above 1.
    const auto portionOf = [&](uint32_t tag) {
        const auto at = std::find(tags.begin(), tags.end(), tag);
        return double(at - tags.begin()) / double(tags.size() - 1);
    };
    for (const auto& [tag, red, blue] : {std::tuple{kShowsDeckB, 20, 220}, std::tuple{kShowsDeckA, 220, 20}}) {
        writeControl(kMixMode, portionOf(tag));
        const RGBA colour = centreAfterAFrame();
        EXPECT_EQ(loop.lastMixerFrame().transitionTag, tag);
        EXPECT_NEAR(colour[0], red, 12) << tag;
        EXPECT_NEAR(colour[2], blue, 12) << tag;
    }

    // Random draws among the allowed transitions once the request is set (here: by the
    // refresh control), each in turn before any repeats.
    for (const auto& row : RandomTransitionTable::builtInRows())
        defaults->setBool(row.tag == kShowsDeckB || row.tag == 1, row.key);
    RandomTransitionTable& table = effects->randomTransitionTable();
    for (size_t row = 0; row < table.numberOfRows(); ++row)
        table.setEnabled(row, table.rows()[row].tag == kShowsDeckB || table.rows()[row].tag == 1);
    // No step follows, so the choice of Random and the first refresh request take effect in the
    // same frame.
    writeControl(kMixMode, 1.0);  // Random, the last item
    std::set<uint32_t> drawn;
    for (int pick = 0; pick < 2; ++pick) {
        writeControl(7, 1.0);  // TransitionO1RefreshRandom
        step();
        drawn.insert(loop.lastMixerFrame().transitionTag);
    }
    // Two transitions are enabled and two are drawn, so the set holds both only if the second pick
    // did not repeat the first.
    EXPECT_EQ(drawn, (std::set<uint32_t>{1, kShowsDeckB}));
}

}  // namespace
}  // namespace prasket
