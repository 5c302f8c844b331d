// The frame pipeline end to end: two decks of solid colours through the default crossfade, the
// output arrangements, scaling, mirroring, colour correction, the export filter and advanced
// output hand-offs, the outline, the FX-sequencer mix and the mixer-FX pipes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RendererFixture.h"

namespace prasket::test {
namespace {

// Whole frames are rendered and single pixels of the view are read back. Most tests load solid red
// and blue decks through twoDecks(), call renderFrame() with a crossfade position, and compare
// viewPixel() with a computed colour. Later stages are replaced through setStages() by small
// classes that paint a known colour or record their calls. The renderer takes ownership of them,
// so tests that inspect one keep a reference taken before the move. level() rounds a fraction to a
// colour byte, so 0.25 becomes 64.
uint8_t level(double value)
{
    return uint8_t(std::lround(value * 255.0));
}

class PipelineTest : public RendererTest {
protected:
    // Deck 0 is red and deck 1 blue, so the red and blue parts of a pixel show directly how much
    // each deck contributed.
    OpenGLRenderer& twoDecks(int width, int height, uint32_t arrangement = kOutputArrangementMix)
    {
        OpenGLRenderer& r = makeRenderer(width, height, arrangement);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
        return r;
    }
};

TEST_F(PipelineTest, DefaultCrossfadeBlendsTheDecksByTheMix)
{
    twoDecks(32, 32);
    for (float mix : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        renderFrame(mix);
        // The two weights add up to 1, so alpha stays 255 throughout. At mix 0.25 red is 191 and
        // blue is 64.
        const RGBA expected{level(1.0 - mix), 0, level(mix), 255};
        EXPECT_TRUE(colourNear(viewPixel(16, 16), expected)) << "mix " << mix;
    }
}

TEST_F(PipelineTest, CrossfadeWithOneDeckEmptyFadesToTransparentBlack)
{
    OpenGLRenderer& r = makeRenderer(16, 16);
    r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
    renderFrame(0.5f);
    // The empty deck adds transparent black at half weight, so alpha falls along with the colour:
    // 255 * 0.5 rounds to 128 for both.
    EXPECT_TRUE(colourNear(viewPixel(8, 8), {0, 0, 128, 128}));
}

// Output 300 x 60: three columns of 100 pixels. Deck A red, deck B blue, mix half of each.
TEST_F(PipelineTest, EveryArrangementDrawsItsRegions)
{
    const RGBA mix{128, 0, 128, 255};
    const struct {
        uint32_t arrangement;
        RGBA left, middle, right;
    } cases[] = {
        {kOutputArrangementMix, mix, mix, mix},
        {kOutputArrangementDecks, kRed, kBlue, kBlue},  // halves: x 50 red, 150 blue (middle sample at 160)
        {kOutputArrangementDecksAndMix, kRed, mix, kBlue},
        {kOutputArrangementDeckA, kRed, kRed, kRed},
        {kOutputArrangementDeckB, kBlue, kBlue, kBlue},
    };
    for (const auto& c : cases) {
        twoDecks(300, 60, c.arrangement);
        renderFrame(0.5f);
        EXPECT_TRUE(colourNear(viewPixel(50, 30), c.left)) << "arrangement " << c.arrangement;
        // Sampled at 160 and not at the centre, because with two halves x = 150 lies right on the
        // seam between the decks.
        EXPECT_TRUE(colourNear(viewPixel(160, 30), c.middle)) << "arrangement " << c.arrangement;
        EXPECT_TRUE(colourNear(viewPixel(250, 30), c.right)) << "arrangement " << c.arrangement;
    }
}

// Deck A alone (arrangement 3) in a 100 x 100 output: a wide (2:1) or tall (1:2) red picture.
TEST_F(PipelineTest, ScalingMethodsPlaceTheDeckPicture)
{
    // Fit scales the 64 x 32 picture to 100 x 50, which covers rows 25 to 74, so y = 10 stays
    // bare. The 32 x 64 picture becomes 50 x 100 and leaves x = 10 bare, whereas fitting its width
    // makes it 100 x 200 and covers that point.
    const struct {
        int sourceWidth, sourceHeight;
        int32_t method;
        int x, y;
        bool covered;
    } cases[] = {
        {64, 32, kScalingFit, 50, 50, true},       {64, 32, kScalingFit, 50, 10, false},
        {64, 32, kScalingFitWidth, 50, 10, false}, {64, 32, kScalingFill, 50, 10, true},
        {64, 32, kScalingStretch, 50, 10, true},   {32, 64, kScalingFit, 10, 50, false},
        {32, 64, kScalingFit, 50, 50, true},       {32, 64, kScalingFitWidth, 10, 50, true},
        {32, 64, kScalingFill, 10, 90, true},      {32, 64, kScalingStretch, 10, 50, true},
    };
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(100, 100, kOutputArrangementDeckA);
        r.setScalingMethod(c.method);
        r.setMediaSource(TextureSource::solid(c.sourceWidth, c.sourceHeight, kRed), 0);
        renderFrame();
        EXPECT_TRUE(colourNear(viewPixel(c.x, c.y), c.covered ? kRed : kClear))
            << c.sourceWidth << "x" << c.sourceHeight << " method " << c.method << " at " << c.x << "," << c.y;
    }
}

// A picture with four coloured quadrants (bottom left red, bottom right green, top left blue,
// top right white) shows up mirrored in the mix.
TEST_F(PipelineTest, FlipsMirrorTheMix)
{
    const RGBA white{255, 255, 255, 255};
    std::vector<uint8_t> quadrants(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The first rows of the buffer are the bottom of the picture, so y < 8 selects the
            // lower quadrants.
            const RGBA colour = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : white);
            std::copy(colour.begin(), colour.end(), quadrants.begin() + (y * 16 + x) * 4);
        }
    const struct {
        bool horizontal, vertical;
        RGBA bottomLeft;
    } cases[] = {{false, false, kRed}, {true, false, kGreen}, {false, true, kBlue}, {true, true, white}};
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(64, 64);
        r.setEnableAntiAliasing(false);
        r.setMediaSource(std::make_shared<TextureSource>(16, 16, quadrants), 0);
        r.setOutputIsFlippedHorizontal(c.horizontal, c.vertical);
        renderFrame(0.0f);
        // One sample is enough: (8, 8) lies well inside the lower left quadrant, and each
        // combination of flips brings a different colour there.
        EXPECT_TRUE(colourNear(viewPixel(8, 8), c.bottomLeft)) << c.horizontal << c.vertical;
    }
}

// A colour-correction unit whose shader scales the colour by the brightness.
class BrightnessFilter : public OutputColorFilter {
public:
    // Compiles the shader at once, so a filter must be created while an OpenGL context is current;
    // the destructor needs one too.
    BrightnessFilter(Size pipelineSize, Rect quadRect) : pipelineSize(pipelineSize), quadRect(quadRect)
    {
        program = buildProgram("void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }",
                               "#extension GL_ARB_texture_rectangle : enable\n"
                               "uniform sampler2DRect tex; uniform float brightness;\n"
                               "void main() { vec4 c = texture2DRect(tex, gl_TexCoord[0].st);"
                               " gl_FragColor = vec4(c.rgb * brightness, c.a); }");
    }
    ~BrightnessFilter() override { glDeleteProgram(program); }
    void setBrightness(double b, double c, double s) override
    {
        brightness = b;
        contrast = c;
        saturation = s;
    }
    // Only counts, so that a test can tell whether the renderer refreshed the uniforms for an
    // advanced output.
    void updateUniformsWithEffectValues(const float*, Rect) override { ++uniformUpdates; }
    // Draws the texture over the given rectangle using the matrices the caller has set. Texture
    // coordinates run to the pipeline size in texels, not to 1, because rectangle textures are not
    // normalised.
    void renderEffectInto(Rect rect, const float*, const TextureInfo& texture, int32_t) override
    {
        drawnInto = rect;
        // The program must be in use before the uniforms are set, since glUniform writes to the
        // current program.
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glUniform1f(glGetUniformLocation(program, "brightness"), float(brightness));
        BindTextureInfo(&texture);
        const float x = float(rect.x), y = float(rect.y), w = float(rect.width), h = float(rect.height);
        const float pw = float(pipelineSize.width), ph = float(pipelineSize.height);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x, y);
        glTexCoord2f(0, ph);
        glVertex2f(x, y + h);
        glTexCoord2f(pw, ph);
        glVertex2f(x + w, y + h);
        glTexCoord2f(pw, 0);
        glVertex2f(x + w, y);
        glEnd();
        UnbindTextureInfo(&texture);
        // Returns to fixed-function drawing; otherwise later quads would also go through the
        // brightness shader.
        glUseProgram(0);
    }
    Size pipelineSize;
    Rect quadRect, drawnInto;
    GLuint program = 0;
    double brightness = 1, contrast = 1, saturation = 1;
    int uniformUpdates = 0;
};

class ColourStages : public OpenGLRendererStages {
public:
    // Ownership goes to the caller, while the raw pointer kept in last is valid only as long as
    // the renderer holds the filter. The counter shows how many filters were requested.
    std::unique_ptr<OutputColorFilter> newOutputBSCFilter(Size size, Rect quadRect) override
    {
        ++filtersMade;
        auto filter = std::make_unique<BrightnessFilter>(size, quadRect);
        last = filter.get();
        return filter;
    }
    int filtersMade = 0;
    BrightnessFilter* last = nullptr;
};

class RecordingAdvancedOutput : public RendererAdvancedOutput {
public:
    // Draws nothing and keeps only what it was handed. The pointers are not owned and serve for
    // identity checks.
    void renderAdvancedOutputForFBO(OpenGLFBOKit* fbo, bool, bool h, bool v, OutputColorFilter* f) override
    {
        picture = fbo;
        filter = f;
        flips = {h, v};
        ++calls;
    }
    OpenGLFBOKit* picture = nullptr;
    OutputColorFilter* filter = nullptr;
    std::pair<bool, bool> flips;
    int calls = 0;
};

TEST_F(PipelineTest, ColourCorrectionGoesThroughTheFilterOnlyWhenEnabled)
{
    OpenGLRenderer& r = twoDecks(300, 60, kOutputArrangementDecksAndMix);
    auto stages = std::make_unique<ColourStages>();
    // Moving the unique_ptr does not move the object, so this reference stays good while the
    // renderer keeps these stages.
    ColourStages& colour = *stages;
    r.setStages(std::move(stages));
    renderFrame(0.0f);
    EXPECT_TRUE(colourNear(viewPixel(150, 30), kRed));

    r.setOutputColorCorrection(true, 0.5, 1.2, 0.8);
    renderFrame(0.0f);
    // Fatal, because the following checks dereference the pointer.
    ASSERT_NE(colour.last, nullptr);
    EXPECT_EQ(colour.filtersMade, 1);
    EXPECT_EQ(colour.last->contrast, 1.2);
    EXPECT_EQ(colour.last->saturation, 0.8);
    // The middle column starts at pixel 100 of 300, and in coordinates from -1 to 1 that is 100 /
    // 300 * 2 - 1 = -1/3.
    EXPECT_NEAR(colour.last->quadRect.x, -1.0 / 3, 1e-9);  // the mix's column
    EXPECT_TRUE(colourNear(viewPixel(150, 30), {128, 0, 0, 255}));
    EXPECT_TRUE(colourNear(viewPixel(50, 30), kRed)) << "decks are never colour-corrected";

    RecordingAdvancedOutput advanced;
    renderFrame(0.0f, 1, nullptr, &advanced);
    EXPECT_EQ(advanced.filter, colour.last);
    // One update in total over two corrected frames, the first drawn to the view and the second
    // given to the advanced output.
    EXPECT_EQ(colour.last->uniformUpdates, 1);
    EXPECT_EQ(advanced.picture, r.outputFBO());

    // The values stay the same and only the switch changes, so the null filter and the uncorrected
    // red below come from the switch alone.
    r.setOutputColorCorrection(false, 0.5, 1.2, 0.8);
    renderFrame(0.0f, 1, nullptr, &advanced);
    EXPECT_EQ(advanced.filter, nullptr);
    renderFrame(0.0f);
    EXPECT_TRUE(colourNear(viewPixel(150, 30), kRed));
}

class RecordingOutputFilter : public RendererOutputFilter {
public:
    void filterFrameBufferObject(OpenGLFBOKit* fbo) override { pictures.push_back(fbo); }
    std::vector<OpenGLFBOKit*> pictures;
};

TEST_F(PipelineTest, ExportFilterTakesTheMixOrTheSingleDeckButNotTwoDecks)
{
    // Columns are arrangement, calls and deck. Arrangement 1 shows two decks and no mix, so there
    // is no single picture to export; its -1 is not read, because the loop continues before using
    // it.
    const struct {
        uint32_t arrangement;
        int expectedCalls;
        int deck;  // the picture handed over: 0/1 a deck, 2 the mix
    } cases[] = {{0, 1, 2}, {1, 0, -1}, {2, 1, 2}, {3, 1, 0}, {4, 1, 1}};
    for (const auto& c : cases) {
        OpenGLRenderer& r = twoDecks(60, 30, c.arrangement);
        auto filter = std::make_shared<RecordingOutputFilter>();
        r.setOutputFilter(filter);
        renderFrame(0.5f);
        // Fatal, because pictures[0] is read further down and must exist.
        ASSERT_EQ(int(filter->pictures.size()), c.expectedCalls) << "arrangement " << c.arrangement;
        if (c.expectedCalls == 0) continue;
        OpenGLFBOKit* expected = c.deck == 2 ? r.outputFBO() : r.channelFBO(uint32_t(c.deck));
        EXPECT_EQ(filter->pictures[0], expected) << "arrangement " << c.arrangement;
        // In the other exporting arrangements the filter receives the picture instead of the view,
        // which stays black. Arrangement 2 is left out of this check.
        if (c.arrangement != 2) {
            EXPECT_TRUE(colourNear(viewPixel(30, 15), kBlack)) << "nothing drawn into the view";
        }
    }
}

TEST_F(PipelineTest, OutlineRunsAlongTheEdgesOnlyWhenAsked)
{
    OpenGLRenderer& r = makeRenderer(32, 24);
    r.setFrameOutput(true);
    // No source is loaded, so the inside of the view stays clear and any white comes from the
    // outline.
    renderFrame();
    const RGBA white{255, 255, 255, 255};
    // The middle of each side, on the outermost pixels: columns 0 and 31 and rows 0 and 23 of a 32
    // x 24 view.
    for (auto [x, y] : {std::pair{0, 12}, {31, 12}, {16, 0}, {16, 23}})
        EXPECT_TRUE(colourNear(viewPixel(x, y), white));
    EXPECT_TRUE(colourNear(viewPixel(16, 12), kClear));
    r.setFrameOutput(false);
    renderFrame();
    EXPECT_TRUE(colourNear(viewPixel(0, 12), kClear));
}

// Stages whose effects paint their pipe green, with a blend-mode unit present so that the
// sequencer's mix runs; they record the slots they were called for.
class GreenEffectStages : public OpenGLRendererStages {
public:
    // The slot is recorded before the effect is examined, so idle calls appear in the list too.
    // With tag 0 or a mix that is not above zero the input is handed back and the pipe stays
    // untouched.
    OpenGLFBOKit* renderEffect(OpenGLRenderer&, const RenderEffectAttributes* effect, OpenGLEffectPipe* pipe,
                               OpenGLFBOKit* input, int32_t slot, double) override
    {
        slots.push_back(slot);
        if (effect->effectTag == 0 || !(effect->mix > 0.0f)) return input;
        return paint(pipe);
    }
    OpenGLFBOKit* renderMixerFXEffect(OpenGLRenderer&, int32_t, const RenderEffectAttributes*, OpenGLFBOKit*,
                                      int32_t slot, OpenGLEffectPipe* pipe, double) override
    {
        slots.push_back(slot);
        return paint(pipe);
    }
    // The initial depthTag of 0xFFFF matches none of the tags used here, so no pipe asks for depth
    // until a test sets it.
    bool requiresDepthBuffer(uint16_t tag) override { return tag == depthTag; }
    bool hasBlendModeUnit() override { return true; }

    // Marks the pipe as active and clears its framebuffer to green between beginUpdate and
    // endUpdate. The returned pointer still belongs to the pipe and is valid only while the pipe
    // exists.
    static OpenGLFBOKit* paint(OpenGLEffectPipe* pipe)
    {
        pipe->active = 1;
        pipe->fbo->beginUpdate(kProjectionOrthographic, 0);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        pipe->fbo->endUpdate();
        return pipe->fbo.get();
    }
    std::vector<int32_t> slots;
    uint16_t depthTag = 0xFFFF;
};

TEST_F(PipelineTest, SequencerMixBlendsItsResultOverItsInput)
{
    // The crossfade stays at 0, so the sequencer's input is red and its result green. Half of each
    // gives 128, 128, 0, and a mix of 1.5 acts like 1.
    const struct {
        float sequencerMix;
        RGBA expected;
    } cases[] = {{0.0f, kRed}, {0.5f, {128, 128, 0, 255}}, {1.0f, kGreen}, {1.5f, kGreen}};
    for (const auto& c : cases) {
        OpenGLRenderer& r = twoDecks(16, 16);
        r.setStages(std::make_unique<GreenEffectStages>());
        RenderTransitionAttributes* transition = attributes.transitionAttributes();
        transition->sequencerMix = c.sequencerMix;
        transition->sequencerEffects[4] = {0, 1.0f, 0, 0, 7};
        renderFrame(0.0f);
        EXPECT_TRUE(colourNear(viewPixel(8, 8), c.expected)) << "sequencer mix " << c.sequencerMix;
        // Row 4 holds an active effect in every case, yet at sequencer mix 0 neither its pipe nor
        // the mix pipe may exist.
        EXPECT_EQ(r.pipeFXSequencerEffect(4) != nullptr, c.sequencerMix > 0.0f);
        EXPECT_EQ(r.pipeFXSequencerMix() != nullptr, c.sequencerMix > 0.0f);
        EXPECT_EQ(r.pipeFXSequencerEffect(3), nullptr) << "idle rows hold no pipe";
    }
}

TEST_F(PipelineTest, MixerFXSlotsHoldPipesOnlyWhileActiveAndRunInSlotOrder)
{
    OpenGLRenderer& r = twoDecks(16, 16);
    auto owned = std::make_unique<GreenEffectStages>();
    GreenEffectStages& stages = *owned;
    r.setStages(std::move(owned));
    RenderChannelAttributes* deckB = attributes.channelAttributes(1);
    // Index 7 is filled before index 2 to show that the running order follows the slot and not the
    // order of assignment.
    deckB->mixerFXEffects[7] = {0, 0.5f, 0, 0, 3};
    deckB->mixerFXEffects[2] = {0, 0.5f, 0, 0, 3};
    // Deck B's effects are expected to run even though a crossfade of 0 hides that deck.
    renderFrame(0.0f);
    EXPECT_EQ(stages.slots, (std::vector<int32_t>{23, 28, 2}));  // deck B slots 21 + i, then the transition effect
    EXPECT_NE(r.pipeMixerFXEffect(1, 7), nullptr);

    // A mix of 0 makes the slot idle, so the next frame has to release its pipe. Slot 2 stays
    // active and keeps one.
    deckB->mixerFXEffects[7].mix = 0.0f;
    // Tag 3 is the tag of the effect still active in slot 2, whose pipe was made without depth in
    // the first frame.
    stages.depthTag = 3;
    renderFrame(0.0f);
    EXPECT_EQ(r.pipeMixerFXEffect(1, 7), nullptr);
    ASSERT_NE(r.pipeMixerFXEffect(1, 2), nullptr);
    EXPECT_TRUE(r.pipeMixerFXEffect(1, 2)->fbo->hasDepthBuffer()) << "remade for the unit's new depth need";
    EXPECT_TRUE(colourNear(viewPixel(8, 8), kRed)) << "deck A untouched at mix 0";
}

// An anti-aliasing unit that copies its input: the mix reaches the view through the
// anti-aliasing framebuffer, which follows the pipeline size.
class CopyFXAAStages : public OpenGLRendererStages {
public:
    bool hasFXAAUnit() override { return true; }
    // Texture and vertex coordinates are equal, so the input is copied texel for pixel from the
    // origin. Only the width and height of rect are used.
    void renderFXAA(const TextureInfo& texture, Rect rect) override
    {
        ++passes;
        // With blending off the copy replaces the target's pixels, alpha included, instead of
        // mixing with what was there.
        glDisable(GL_BLEND);
        BindTextureInfo(&texture);
        const float w = float(rect.width), h = float(rect.height);
        // Perspective projection: pixel coordinates at the modelview's depth.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(0, h);
        glVertex2f(0, h);
        glTexCoord2f(w, h);
        glVertex2f(w, h);
        glTexCoord2f(w, 0);
        glVertex2f(w, 0);
        glEnd();
        UnbindTextureInfo(&texture);
    }
    int passes = 0;
};

TEST_F(PipelineTest, AntiAliasingTargetFollowsTheOutputSize)
{
    OpenGLRenderer& r = twoDecks(32, 32);
    auto owned = std::make_unique<CopyFXAAStages>();
    CopyFXAAStages& stages = *owned;
    r.setStages(std::move(owned));
    // A mix of 1 shows only deck B, so the view is expected to be blue.
    renderFrame(1.0f);
    EXPECT_EQ(stages.passes, 1);
    EXPECT_EQ(r.outputFBO()->quadSize().width, 32.0);

    // Pipeline, bounds and view are resized together, so that the frame and the pixel read below
    // refer to the same 64 x 64 area.
    r.setOutputSize({64, 64});
    r.setBounds({0, 0, 64, 64});
    view->resize(64, 64);
    renderFrame(1.0f);
    EXPECT_EQ(r.outputFBO()->quadSize().width, 64.0);
    // This point lies outside the former 32 x 32 area, so it can be blue only if the anti-aliasing
    // target has grown as well.
    EXPECT_TRUE(colourNear(viewPixel(60, 60), kBlue));

    r.setEnableAntiAliasing(false);
    renderFrame(1.0f);
    // Still 2, one for each earlier frame: with anti-aliasing off the third frame must skip the
    // pass although the unit is present.
    EXPECT_EQ(stages.passes, 2);
}

}  // namespace
}  // namespace prasket::test
