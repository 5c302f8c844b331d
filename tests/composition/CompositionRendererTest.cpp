// Compositions through the whole renderer: on a deck, as an effect on the mix and as the
// transition, loaded from the user's composition folders as at launch.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "composition/CompositionFiles.h"
#include "composition/CompositionPlugins.h"
#include "composition/CompositionSource.h"
#include "core/DebugLogger.h"
#include "effects/EffectUtils.h"
#include "platform/StandardPaths.h"
#include "render/InternalRenderData.h"
#include "render/TransitionUtils.h"
#include "render/UnitStagesFixture.h"

namespace prasket {
namespace {

using test::colourNear;
using test::kBlue;
using test::kRed;
using test::RGBA;

constexpr int kSize = 16;

const char* const kInvert = R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}]}*/
void main() { vec4 c = IMG_THIS_PIXEL(inputImage); gl_FragColor = vec4(1.0 - c.rgb, 1.0); })";

// Red fades with progress, green shows progress itself, blue comes from the end picture.
const char* const kWipe = R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "startImage", "TYPE": "image"},
    {"NAME": "endImage", "TYPE": "image"}, {"NAME": "progress", "TYPE": "float"}]}*/
void main() {
    gl_FragColor = vec4(IMG_THIS_PIXEL(startImage).r * (1.0 - progress), progress, IMG_THIS_PIXEL(endImage).b, 1.0);
})";

// Runs each test with the effect and transition tables and the logger cleaned before and after it,
// since the tables are reached through shared instances and loaded compositions add titles to
// them. Tests that install files do so before calling loadedSources, and build the renderer from
// its result.
class CompositionRendererTest : public test::UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        DebugLogger::cleanUpDebugLogger();
    }
    void TearDown() override
    {
        UnitStagesRendererTest::TearDown();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        DebugLogger::cleanUpDebugLogger();
    }
    // Writes a composition into the user's folder of that kind ("QCEffects", "QCTransitions").
    static void install(const std::string& kind, const std::string& name, const std::string& text)
    {
        const std::string folder = platform::settingsFolder() + "/Plug-Ins/" + kind;
        platform::ensureFolder(folder);
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file before loading starts.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }
    static std::string log()
    {
        std::ifstream file(platform::settingsFolder() + "/Prasket.log");
        // A log that was never written gives an empty string, because a stream that failed to open
        // yields no characters.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    UnitSources loadedSources()
    {
        UnitSources sources;
        // The built-in units are filled in first; registerCompositionPlugins then adds
        // effectCompositions and transitionCompositions to the same struct.
        sources.builtInUnits = multiplyingBuiltInUnits();
        registerCompositionPlugins(sources);
        return sources;
    }
};

TEST_F(CompositionRendererTest, ACompositionPlaysOnADeck)
{
    test::CompositionFolder files;
    makeStagesRenderer(kSize, loadedSources());
    auto source = CompositionSource::open(files.write("deck.fs", R"(/*{}*/
void main() { gl_FragColor = vec4(0.0, 1.0, TIME / 4.0, 1.0); })"),
                                          Size{kSize, kSize}, 20, nullptr);
    ASSERT_TRUE(source);
    renderer->setMediaSource(source, 0);
    // Blue is TIME / 4, so time 1 gives 63.75, rounded to 64, and time 2 gives 127.5, rounded to
    // 128. Two different values show that the picture follows the clock.
    for (const double time : {1.0, 2.0}) {
        source->setMediaTime(time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        renderFrame(0.0f);
        EXPECT_TRUE(colourNear(viewPixel(4, 4), RGBA{0, 255, uint8_t(std::lround(time / 4 * 255)), 255}, 2)) << time;
    }
    renderer->setMediaSource(nullptr, 0);
}

TEST_F(CompositionRendererTest, ACompositionRunsAsTheEffectOnTheMix)
{
    install("QCEffects", "Invert Colours.fs", kInvert);
    UnitSources sources = loadedSources();
    ASSERT_EQ(sources.effectCompositions->count(), 1u);
    // The title is the file name without its extension, and it is the key by which the tag is
    // found.
    const uint32_t tag = EffectUtils::sharedEffectUtils().getTagForTitle("Invert Colours");
    EXPECT_EQ(sources.effectCompositions->qcPluginTags()[0], tag);
    // Tags of loaded effects lie at or above the built-in count, so neither kind can be mistaken
    // for the other.
    EXPECT_GE(tag, EffectUtils::kNumBuiltInEffects);
    makeStagesRenderer(kSize, sources);

    RenderEffectAttributes& effect = attributes.transitionAttributes()->transitionEffect;
    effect.effectTag = uint16_t(tag);
    effect.mix = 1.0f;
    // Repeated frames catch an effect fed with its own output: a second inversion would turn cyan
    // back to red.
    for (int frame = 0; frame < 3; ++frame) {
        renderFrame(0.0f);  // deck A (red) only: inverted to cyan
        EXPECT_TRUE(colourNear(viewPixel(8, 8), RGBA{0, 255, 255, 255}, 2)) << frame;
    }
    renderFrame(1.0f);  // deck B (blue): yellow
    EXPECT_TRUE(colourNear(viewPixel(8, 8), RGBA{255, 255, 0, 255}, 2));
}

TEST_F(CompositionRendererTest, ACompositionRunsAsTheTransition)
{
    install("QCTransitions", "Wipe.fs", kWipe);
    UnitSources sources = loadedSources();
    ASSERT_EQ(sources.transitionCompositions->count(), 1u);
    const uint32_t tag = TransitionUtils::sharedTransitionUtils().getTagForTitle("Wipe");
    ASSERT_NE(tag, 0u);
    makeStagesRenderer(kSize, sources);
    attributes.transitionAttributes()->transitionTag = uint16_t(tag);
    for (const float mix : {0.25f, 0.75f}) {
        renderFrame(mix);
        // Deck A is red and serves as startImage, deck B is blue and serves as endImage. At mix
        // 0.25 red is 191 and green 64, at 0.75 the two swap, and blue stays 255 because the
        // shader does not scale it.
        const RGBA expected{uint8_t(std::lround(255 * (1 - mix))), uint8_t(std::lround(255 * mix)), 255, 255};
        EXPECT_TRUE(colourNear(viewPixel(8, 8), expected, 2)) << mix;
    }
}

TEST_F(CompositionRendererTest, ATitleAlreadyTakenIsLoggedAndSkipped)
{
    // "Iris" is a built-in transition, not an effect.
    install("QCTransitions", "Iris.fs", kWipe);
    install("QCEffects", "Iris.fs", kInvert);
    // Holds a valid composition under another extension, so the single effect counted below shows
    // that the extension keeps it out.
    install("QCEffects", "Notes.txt", kInvert);
    UnitSources sources = loadedSources();
    // The same file name is refused here and accepted for effects: titles need to be unique only
    // within their own kind.
    EXPECT_EQ(sources.transitionCompositions->count(), 0u);
    ASSERT_EQ(sources.effectCompositions->count(), 1u);
    EXPECT_EQ(sources.effectCompositions->qcPluginData()[0]->compositionTitle(), "Iris");
    EXPECT_NE(log().find("QC Plug-In Error [" + platform::settingsFolder() +
                         "/Plug-Ins/QCTransitions/Iris.fs]: A transition plug-in with the name Iris already exists."),
              std::string::npos)
        << log();
}

// Render data of one slot for driving a plug-in directly.
class SlotRenderData : public PluginRenderData {
public:
    uint32_t slot() const override { return slotNumber; }
    PluginRect rect() const override { return {0, 0, float(kSize), float(kSize)}; }
    // Two pictures exist at most; other indices answer 0, which is no texture in OpenGL.
    int32_t textureID(uint32_t index) const override { return index < 2 ? int32_t(textures[index]) : 0; }
    // Being non-zero, it would show up as a green of 128 if the effect passed it on to the
    // composition.
    double mix() const override { return 0.5; }
    // Index 0 reaches the composition as Parameter1, where 0.25 * 255 = 63.75 gives the red of 64
    // expected below.
    double parameter(uint32_t index) const override { return index == 0 ? 0.25 : 0.0; }
    uint32_t slotNumber = 0;
    GLuint textures[2] = {0, 0};
};

// Drives a plug-in by hand, without the renderer's stages: beginUsingSlot creates the slot's
// source, renderEffect draws with it and endUsingSlot drops it. Slots 2 and 3 are in use together
// so that work on one can be checked against the other.
TEST_F(CompositionRendererTest, EachSlotHasASourceOfItsOwnWithOnlyItsInputsSet)
{
    test::CompositionFolder files;
    makeStagesRenderer(kSize, {});
    renderFrame(0.0f);
    const std::string path = files.write("Keys.fs", R"(/*{"ISFVSN": "2", "INPUTS": [
        {"NAME": "Parameter1", "TYPE": "float"}, {"NAME": "Mix", "TYPE": "float"},
        {"NAME": "Image2", "TYPE": "image"}, {"NAME": "inputImage", "TYPE": "image"}]}*/
void main() { gl_FragColor = vec4(Parameter1, Mix, IMG_THIS_PIXEL(inputImage).b, 1.0); })");
    auto data = std::make_shared<QCPluginData>(path, kCompositionTypeEffect);
    InternalPluginInitData initData(nullptr, nullptr, {0, 0, kSize, kSize}, 31);
    auto unit = makeCompositionPlugin(&initData, data);
    auto* plugin = static_cast<QuartzCompositionEffectPlugin*>(unit.get());
    EXPECT_FALSE(plugin->sourceInSlot(0));
    plugin->endUsingSlot(4);  // a slot without a source: nothing happens
    plugin->beginUsingSlot(2);
    plugin->beginUsingSlot(3);
    ASSERT_TRUE(plugin->sourceInSlot(2));
    ASSERT_TRUE(plugin->sourceInSlot(3));
    EXPECT_NE(plugin->sourceInSlot(2), plugin->sourceInSlot(3));
    EXPECT_TRUE(plugin->hasInput(QuartzCompositionEffectPlugin::kInputMix));
    EXPECT_TRUE(plugin->queryObject(kQueryDepthBuffer).boolValue());

    test::RectFramebuffer target(kSize, kSize);
    const GLuint blue = test::makeRectTexture(kSize, kSize, test::solid(kSize, kSize, kBlue));
    SlotRenderData renderData;
    // Selects which source renderEffect uses; slot 3 is not drawn and so must keep its initial
    // values.
    renderData.slotNumber = 2;
    renderData.textures[0] = blue;
    target.bind();
    plugin->renderEffect(&renderData);
    // Parameter1 and the picture arrive; an effect never sets Mix.
    EXPECT_TRUE(colourNear(target.pixel(5, 5), RGBA{64, 0, 255, 255}, 2));
    EXPECT_EQ(plugin->sourceInSlot(2)->isfRenderer()->inputValue("Mix"), std::vector<double>{0});
    // Slot 3 still has Parameter1 at 0, so the 0.25 went to slot 2 alone.
    EXPECT_EQ(plugin->sourceInSlot(3)->isfRenderer()->inputValue("Parameter1"), std::vector<double>{0});
    // Ending one slot must leave the other's source in place.
    plugin->endUsingSlot(2);
    EXPECT_FALSE(plugin->sourceInSlot(2));
    EXPECT_TRUE(plugin->sourceInSlot(3));
    test::RectFramebuffer::unbind();
    glDeleteTextures(1, &blue);
}

}  // namespace
}  // namespace prasket
