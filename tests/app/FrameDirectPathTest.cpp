// The mix drawn straight into the view in the real frame loop, with the program's own units: a
// transition that replaces every pixel without a depth buffer (the default Dissolve, Fade To
// Black, the transitions drawn by a program of their own) takes the short way when nothing reads the mix, and the view
// is the picture the full path gives; every other transition, and any frame whose mix is read afterwards (the output
// plug-in's "Output" slot, which frame sharing publishes, a still of the output, the advanced output's editor), keeps
// the mix picture.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/AdvancedOutputServices.h"
#include "app/FrameServices.h"
#include "app/OutputPluginAdapter.h"
#include "effects/BlendStateTransitions.h"
#include "effects/BuiltInEffects.h"
#include "effects/BuiltInTransitions.h"
#include "effects/EdgeEffects.h"
#include "effects/OutputPluginHost.h"
#include "effects/PluginLoader.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLFBOKit.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// Dissolve's drawing, but asking for a depth buffer: it must not draw into the view.
class DepthDissolve : public DissolveTransition {
public:
    using DissolveTransition::DissolveTransition;
    bool respondsToQuery(uint32_t code) override { return code == kQueryDepthBuffer; }
    PluginObject queryObject(uint32_t code) override { return PluginObject::boolean(code == kQueryDepthBuffer); }
};
constexpr uint32_t kDepthDissolveTag = 30;

// Stands in for the editor window: keeps the picture it is handed.
class HandedEditor : public AdvancedOutputEditor {
public:
    void renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo, const ProjectionMapping&, const QuadWarper*) override
    {
        handed = fbo;
    }
    const OpenGLFBOKit* handed = nullptr;
};

class ChosenTransition : public TransitionSlot {
public:
    uint32_t SAFESelectTag() override { return tag; }
    double SAFEValue1() override { return 0.5; }
    uint32_t tag = 1;
};

// Deck A's effect slot with one effect at full mix.
class ChosenEffect : public EffectSlot {
public:
    uint16_t SAFESelectTag() override { return tag; }
    double SAFEMix() override { return mix; }
    double SAFECalculateValue1() override { return value1; }
    double SAFECalculateValue2() override { return 0.5; }
    uint16_t tag = 1;  // Invert
    double value1 = 0.5;
    double mix = 1.0;
};

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

class FrameDirectPathTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        if (IsSkipped()) return;
        // The program's units, the stand-in under tag 30 replacing Stay Reverse.
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInEffects(*units);
        registerBuiltInTransitions(*units);
        units->registerTransitionUnit(kDepthDissolveTag, [](const BuiltInUnitArguments& arguments) {
            return std::make_unique<DepthDissolve>(&arguments.size);
        });
        UnitSources sources;
        sources.builtInUnits = units;
        EdgeEffectUtils::cleanEdgeEffectUtils();  // the edge effects' tags as at a launch
        registerBuiltInEffectPasses(sources);
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        parts.mixer.services.transitionManager = &transition;
        loop.setParts(parts);
    }

    // Two still pictures with a different colour at every pixel, coded losslessly, so that every
    // frame of a deck is the same picture.
    bool loadStillDecks()
    {
        using namespace std::chrono_literals;
        const auto still = [](const std::string& name, const std::string& expression) {
            return test::mediaFixture(
                name, {"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=4", "-vf", "geq=" + expression, "-c:v", "libx264",
                       "-qp", "0", "-pix_fmt", "yuv420p"});
        };
        decks[0]->loadMedia(still("ramp-a.mp4", "r='4*X':g='5*Y':b='255-3*X'").string());
        decks[1]->loadMedia(still("ramp-b.mp4", "r='230-4*Y':g='40+3*X':b='60+2*Y'").string());
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < limit && !(loop.source(0) && loop.source(1))) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
        return loop.source(0) && loop.source(1) && stepUntilBothPrepared();
    }

    std::vector<uint8_t> viewPixels()
    {
        view->makeCurrent();
        std::vector<uint8_t> pixels = view->view.read();
        view->doneCurrent();
        return pixels;
    }

    // Two frames (the second with the settings surely in force); whether the last kept no mix.
    bool twoFramesWentDirect()
    {
        step();
        step();
        return renderer->outputFBO() == nullptr;
    }

    // Whether the last frame left both decks' pipes undrawn (each deck taken from its planes).
    bool bothDecksFromPlanes()
    {
        for (uint32_t deck = 0; deck < 2; ++deck)
            if (!renderer->pipeInput(deck) || !renderer->pipeInput(deck)->stale) return false;
        return true;
    }

    // The last frame's view, and whether its mix went straight there (and whether it took both
    // decks from their planes, into fromPlanes); then the same frame the full way, every pass
    // drawn, must give the same view within one level.
    bool viewMatchesTheFullPath(const std::string& what, bool* fromPlanes = nullptr)
    {
        renderer->setPassShortcutsEnabled(true);
        const bool direct = twoFramesWentDirect();
        if (fromPlanes) *fromPlanes = bothDecksFromPlanes();
        const std::vector<uint8_t> shortcut = viewPixels();
        renderer->setPassShortcutsEnabled(false);
        step();
        step();
        const std::vector<uint8_t> full = viewPixels();
        renderer->setPassShortcutsEnabled(true);
        EXPECT_LE(largestDifference(shortcut, full), 1) << what;
        EXPECT_GT(*std::max_element(full.begin(), full.end()), 100) << what << ": the view shows a picture";
        return direct;
    }

    ChosenTransition transition;
};

TEST_F(FrameDirectPathTest, OnlyATransitionThatReplacesTheWholeMixDrawsIntoTheViewAndItLooksTheSame)
{
    ASSERT_TRUE(loadStillDecks());
    struct Case {
        uint32_t tag;
        float mix;
        bool direct;
        // Both decks drawn straight from their planes in the transition's own pass.
        bool fromPlanes;
        const char* what;
    };
    const Case cases[] = {
        {1, 0.0f, true, true, "Dissolve at 0"},
        {1, 0.5f, true, true, "Dissolve at 0.5"},
        {1, 1.0f, true, true, "Dissolve at 1"},
        {17, 0.3f, true, false, "Fade To Black"},
        {6, 0.5f, false, false, "Slide: moves the pictures"},
        {9, 0.0f, true, false, "Wipe H at 0: deck A plainly"},
        {9, 0.5f, true, true, "Wipe H: a program of its own over the whole mix"},
        // Where a wipe shows one deck only, that deck alone is read: the spans meet the edge.
        {9, 0.2f, true, true, "Wipe H at 0.2"},
        {9, 0.85f, true, true, "Wipe H at 0.85"},
        {10, 0.4f, true, true, "Wipe V"},
        {9, 1.0f, true, false, "Wipe H at 1: deck B plainly"},
        {2, 0.4f, true, true, "Difference: a three-way program"},
        {15, 0.6f, true, true, "Luma Key: a key program"},
        {18, 0.3f, false, false, "Cube: a perspective turn"},
        {0, 0.5f, false, false, "None: the default unit draws nothing for a missing deck"},
        {kDepthDissolveTag, 0.5f, false, false, "a unit that needs a depth buffer"},
    };
    for (const Case& c : cases) {
        transition.tag = c.tag;
        deckManager.setSmoothedMix(c.mix);
        bool fromPlanes = false;
        EXPECT_EQ(viewMatchesTheFullPath(c.what, &fromPlanes), c.direct) << c.what;
        EXPECT_EQ(fromPlanes, c.fromPlanes) << c.what;
    }
    // With deck B empty: what the view held from the frames before must not show through.
    decks[1]->ejectMedia();
    step();
    ASSERT_FALSE(loop.source(1));
    transition.tag = 9;
    deckManager.setSmoothedMix(0.5f);
    EXPECT_TRUE(viewMatchesTheFullPath("Wipe H with deck B empty"));
    // At 1 the view shows deck B's empty pipe alone, as the full path does.
    deckManager.setSmoothedMix(1.0f);
    EXPECT_TRUE(twoFramesWentDirect()) << "Wipe H at 1 with deck B empty";
    const std::vector<uint8_t> shortcut = viewPixels();
    renderer->setPassShortcutsEnabled(false);
    step();
    step();
    EXPECT_LE(largestDifference(shortcut, viewPixels()), 1) << "the last frame's picture shows through";
    renderer->setPassShortcutsEnabled(true);
}

// A built-in effect on a deck draws from that deck's picture alone, so the other deck still goes
// into the transition's pass straight from its planes (the deck from its effect's pipe); an effect
// that reads its picture only at the pixel it draws takes its deck's planes itself, so that deck's
// input pipe is not drawn either, and under a transition of its own program it goes into that
// program, so that its effect pipe is not drawn either (one deck's a frame). On deck A, on deck
// B and on both, the view is the full path's, and the effect shows.
TEST_F(FrameDirectPathTest, AnEffectOnOneDeckLeavesTheOtherToItsPlanes)
{
    ASSERT_TRUE(loadStillDecks());
    ChosenEffect effects[2];
    enum On { kDeckA = 1, kDeckB = 2, kBoth = 3 };
    const struct {
        uint16_t effect;
        double value1, mix;
        uint32_t transition;
        int on;
        bool fromPlanes;  // the input pipes of the decks with the effect left undrawn
        int folded;       // the decks whose effect went into the transition's pass (effect pipe undrawn)
        const char* what;
    } cases[] = {
        {1, 0.5, 1.0, 1, kDeckA, true, 0, "Invert, Dissolve: one pass for the mix, one for deck A's effect"},
        {1, 0.5, 1.0, 9, kDeckA, true, kDeckA, "Invert, Wipe H: one pass for both"},
        {2, 0.25, 1.0, 9, kDeckA, true, kDeckA, "Hue"},
        {4, 0.5, 1.0, 1, kDeckA, true, 0, "Sepia Tone"},
        {7, 0.2, 1.0, 9, kDeckA, true, 0, "Brightness, darker: its name mult is also the wipe's"},
        {7, 0.8, 1.0, 1, kDeckA, true, 0, "Brightness, brighter"},
        {7, 0.8, 1.0, 9, kDeckA, true, kDeckA, "Brightness, brighter, Wipe H"},
        {10, 0.5, 1.0, 9, kDeckA, true, kDeckA, "Posterize"},
        {22, 0.5, 1.0, 1, kDeckA, true, 0, "Colour Tone"},
        {22, 0.5, 1.0, 2, kDeckA, true, kDeckA, "Colour Tone, Difference: a three-way program"},
        {1, 0.5, 0.6, 9, kDeckA, false, 0, "Invert at part mix is laid over deck A's pipe"},
        {3, 0.5, 1.0, 9, kDeckA, false, 0, "Kaleidoscope reads other pixels: deck A's pipe is drawn"},
        {12, 0.5, 1.0, 9, kDeckA, false, 0, "Edges draws through programs of its own"},
        {1, 0.5, 1.0, 1, kDeckB, true, 0, "Invert on deck B, Dissolve"},
        {4, 0.5, 1.0, 9, kDeckB, true, kDeckB, "Sepia Tone on deck B, Wipe H"},
        {1, 0.5, 1.0, 1, kBoth, true, 0, "Invert on both decks, Dissolve"},
        {2, 0.25, 1.0, 9, kBoth, true, kDeckA, "Hue on both decks, Wipe H: deck B's through its pipe"},
        {3, 0.5, 1.0, 9, kDeckB, false, 0, "Kaleidoscope on deck B: deck B's pipe is drawn"},
    };
    const auto plug = [&](int on) {
        for (int deck = 0; deck < 2; ++deck)
            parts.mixer.services.fxManagers[size_t(deck)] = (on & (1 << deck)) ? &effects[deck] : nullptr;
        loop.setParts(parts);
    };
    for (const auto& c : cases) {
        for (ChosenEffect& effect : effects) {
            effect.tag = c.effect;
            effect.value1 = c.value1;
            effect.mix = c.mix;
        }
        plug(c.on);
        transition.tag = c.transition;
        deckManager.setSmoothedMix(0.5f);
        EXPECT_TRUE(viewMatchesTheFullPath(c.what)) << c.what;
        renderer->setPassShortcutsEnabled(true);
        step();
        for (uint32_t deck = 0; deck < 2; ++deck) {
            ASSERT_TRUE(renderer->pipeInput(deck));
            const bool withEffect = (c.on & (1 << deck)) != 0;
            EXPECT_EQ(bool(renderer->pipeInput(deck)->stale), !withEffect || c.fromPlanes)
                << c.what << ": deck " << deck << "'s input pipe";
            if (withEffect) {
                ASSERT_TRUE(renderer->pipeEffect(deck));
                EXPECT_EQ(!renderer->pipeEffect(deck)->active, (c.folded & (1 << deck)) != 0)
                    << c.what << ": deck " << deck << "'s effect pipe";
            }
        }
        // The effect shows: the same frame without it differs.
        const std::vector<uint8_t> withEffect = viewPixels();
        plug(0);
        step();
        step();
        EXPECT_GT(largestDifference(withEffect, viewPixels()), 40) << c.what;
    }
}

// A deck's effect drawn from its planes, pixel on pixel, against ffmpeg's own decode of the clip:
// the full path takes the same pictures as the fast one (packed as 4:2:2 under a software
// rasteriser), so only a picture made without them shows a fault that both share. The tolerance
// is that of ffmpeg's conversion against ours (see the texture-range kit's tests) and a level.
TEST_F(FrameDirectPathTest, AnEffectFromTheDecksPlanesShowsFfmpegsDecodeOfTheClip)
{
    ASSERT_TRUE(loadStillDecks());
    ChosenEffect invert;  // Invert at full mix
    transition.tag = 1;   // Dissolve
    const char* const clips[2] = {"ramp-a.mp4", "ramp-b.mp4"};
    for (uint32_t deck = 0; deck < 2; ++deck) {
        SCOPED_TRACE(clips[deck]);
        // The clip was made by loadStillDecks.
        const auto decoded = test::mediaFixture(std::string(clips[deck]) + ".frame0.rgba",
                                                {"-i", test::mediaFixture(clips[deck], {}).string(), "-frames:v", "1",
                                                 "-pix_fmt", "rgba", "-f", "rawvideo"});
        std::ifstream in(decoded, std::ios::binary);
        const std::vector<uint8_t> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(expected.size(), size_t(kWidth) * kHeight * 4);
        parts.mixer.services.fxManagers = {};
        parts.mixer.services.fxManagers[deck] = &invert;
        loop.setParts(parts);
        deckManager.setSmoothedMix(float(deck));
        EXPECT_TRUE(twoFramesWentDirect());
        EXPECT_TRUE(renderer->pipeInput(deck)->stale) << "the deck's input pipe was drawn";
        const std::vector<uint8_t> shown = viewPixels();
        int largest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (size_t component = 0; component < 3; ++component) {
                    const int got = shown[(size_t(y) * kWidth + size_t(x)) * 4 + component];
                    const int inverted = 255 - expected[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4 + component];
                    largest = std::max(largest, std::abs(got - inverted));
                }
        EXPECT_LE(largest, 5) << "the inverted picture";
    }
    parts.mixer.services.fxManagers = {};
    loop.setParts(parts);
}

// The output plug-in with the loader's test bundle, switched by the same settings as frame
// sharing: the "Output" slot reads the mix, the deck slots read only the deck pictures.
TEST_F(FrameDirectPathTest, AMixReadAfterTheFrameIsKeptForItsReader)
{
    ASSERT_TRUE(loadStillDecks());
    LoadedPluginClasses classes;
    const std::string bundle = std::string(PRASKET_TEST_BUNDLES) + "/OutputValid.plugin";
    OutputPluginHost host(bundle, &classes);
    OutputPluginAdapter adapter(host);
    parts.mixer.services.outputPlugin = &adapter;
    loop.setParts(parts);
    platform::UserDefaults defaults((test::TempHome::path() / "Prasket.conf").string());
    const auto share = [&](bool deckA, bool output) {
        defaults.setBool(deckA, "shareChannel1");
        defaults.setBool(output, "dunmarrowput");
        host.updateShareState(defaults);
    };
    const auto log = [] {
        void* handle =
            dlopen((std::string(PRASKET_TEST_BUNDLES) + "/OutputValid.plugin/Contents/Linux/OutputValid.so").c_str(),
                   RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return std::string("(not loaded)");
        const std::string all = reinterpret_cast<const char* (*)()>(dlsym(handle, "PrasketTestBundleLog"))();
        dlclose(handle);
        return all;
    };
    deckManager.setSmoothedMix(0.5f);

    share(false, false);
    EXPECT_TRUE(viewMatchesTheFullPath("no slot on"));
    ASSERT_TRUE(host.pluginLoaded());

    share(true, false);
    EXPECT_TRUE(viewMatchesTheFullPath("deck A's slot on"));
    EXPECT_NE(log().find("render0 64x48 texture;"), std::string::npos) << log();
    EXPECT_EQ(log().find("render2"), std::string::npos) << log();
    // Deck A went into the mix straight from its planes, so its pipe is drawn when the slot takes
    // it: blanked between frames, it holds deck A's picture again once the plug-in was fed.
    const auto deckPipe = [&] {
        const OpenGLFBOKit* pipe = renderer->frameBufferObjectForChannel(0);
        std::vector<uint8_t> pixels;
        if (pipe == nullptr) return pixels;
        const Size size = pipe->quadSize();
        pixels.assign(size_t(size.width) * size_t(size.height) * 4, 0);
        view->makeCurrent();
        glBindTexture(pipe->textureTarget(), pipe->textureName());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(pipe->textureTarget(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::vector<uint8_t> blank(pixels.size(), 0);
        glTexSubImage2D(pipe->textureTarget(), 0, 0, 0, GLsizei(size.width), GLsizei(size.height), GL_RGBA,
                        GL_UNSIGNED_BYTE, blank.data());
        glBindTexture(pipe->textureTarget(), 0);
        view->doneCurrent();
        return pixels;
    };
    deckPipe();
    step();
    const std::vector<uint8_t> fedFromPlanes = deckPipe();
    renderer->setPassShortcutsEnabled(false);
    step();
    step();
    const std::vector<uint8_t> fedFromPipe = deckPipe();
    renderer->setPassShortcutsEnabled(true);
    ASSERT_FALSE(fedFromPipe.empty());
    EXPECT_GT(*std::max_element(fedFromPipe.begin(), fedFromPipe.end()), 100);
    EXPECT_LE(largestDifference(fedFromPlanes, fedFromPipe), 1) << "deck A's slot is handed its picture";

    share(true, true);
    EXPECT_FALSE(twoFramesWentDirect()) << "the Output slot reads the mix";
    EXPECT_NE(log().find("render2 64x48 texture;"), std::string::npos) << log();
    // What the slot was handed is the picture in the view.
    view->makeCurrent();
    const OpenGLFBOKit* mix = renderer->frameBufferObjectForSlot(2);
    ASSERT_NE(mix, nullptr);
    std::vector<uint8_t> handed(size_t(kWidth) * kHeight * 4);
    glBindTexture(mix->textureTarget(), mix->textureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(mix->textureTarget(), 0, GL_RGBA, GL_UNSIGNED_BYTE, handed.data());
    glBindTexture(mix->textureTarget(), 0);
    const std::vector<uint8_t> shown = view->view.read();
    view->doneCurrent();
    EXPECT_LE(largestDifference(handed, shown), 1);

    share(false, false);
    EXPECT_TRUE(twoFramesWentDirect()) << "nothing reads the mix again";

    // A still of the output asks the coming frames to keep the mix.
    loop.renderSettings().keepMixPicture = true;
    EXPECT_FALSE(twoFramesWentDirect());
    loop.renderSettings().keepMixPicture = false;
    EXPECT_TRUE(twoFramesWentDirect());

    // The advanced output's editor draws its preview from the mix, also while the advanced
    // output itself is off.
    AdvancedOutputController advanced(displayLock, (test::TempHome::path() / "AdvancedOutput.xml").string(), 4096.0f,
                                      nullptr);
    advanced.loadMappings();
    AdvancedOutputFrameAdapter advancedAdapter(advanced);
    parts.mixer.services.advancedOutput = &advancedAdapter;
    loop.setParts(parts);
    EXPECT_TRUE(twoFramesWentDirect()) << "the editor is closed";
    HandedEditor editor;
    advanced.setEditor(&editor);
    EXPECT_FALSE(twoFramesWentDirect()) << "the editor is open";
    EXPECT_NE(editor.handed, nullptr);
    advanced.setEditor(nullptr);
    EXPECT_TRUE(twoFramesWentDirect()) << "the editor is closed again";

    view->makeCurrent();
    host.releasePlugin();
    view->doneCurrent();
}

// Shown previews let the mix go into the view; a hidden output's view is an offscreen surface of
// another size, from which the output preview's copy would be wrong, so the mix is kept then.
TEST_F(FrameDirectPathTest, AHiddenOutputKeepsTheMixForTheShownPreviews)
{
    struct ShownPreviews : PreviewHost {
        bool previewsVisible() override { return true; }
    } previews;
    parts.mixer.services.previews = &previews;
    loop.setParts(parts);
    ASSERT_TRUE(loadStillDecks());
    deckManager.setSmoothedMix(0.5f);
    EXPECT_TRUE(twoFramesWentDirect()) << "the output shown";
    loop.renderSettings().outputExposed = false;
    EXPECT_FALSE(twoFramesWentDirect()) << "the output hidden";
    loop.renderSettings().outputExposed = true;
    EXPECT_TRUE(twoFramesWentDirect()) << "the output shown again";
}

}  // namespace
}  // namespace prasket
