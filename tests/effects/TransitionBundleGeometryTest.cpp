// The build's two-picture transition bundles, loaded through the plug-in loader and drawn by the
// transition unit controller the way the renderer's transition stage draws them (perspective
// host view, depth buffer when the unit asks for one). Pixels are read back where the bundle's
// geometry decides what they show: which deck, from where in it, dimmed, or black.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TransitionFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "render/TransitionUtils.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

// The GL state the renderer relies on after a transition: what a bundle changes it must put
// back. The matrices may stay replaced, but every push has its pop.
struct GLState {
    GLboolean blend, cull, depthMask;
    GLint blendSource, blendDestination, cullMode, envMode, activeTexture, program;
    GLint modelViewDepth, projectionDepth, matrixMode;
    std::array<GLfloat, 4> blendColour;
    std::array<GLfloat, 16> projection, modelView;

    static GLState now()
    {
        GLState s{};
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView.data());
        s.blend = glIsEnabled(GL_BLEND);
        s.cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDestination);
        glGetIntegerv(GL_CULL_FACE_MODE, &s.cullMode);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelViewDepth);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetFloatv(GL_BLEND_COLOR, s.blendColour.data());
        return s;
    }
};

// What one pixel of a drawn frame must show.
struct Probe {
    int x, y;
    std::function<bool(RGBA)> holds;
    std::string what;
};

bool near(RGBA got, const Colour& want, int tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(got[k] - std::clamp(want[k], 0.0, 1.0) * 255.0) > tolerance + 0.5) return false;
    return true;
}

// Deck A is reddish (red 220, blue at most 189), deck B bluish (blue 230, red at most 189).
bool looksLikeA(RGBA c)
{
    return c[0] >= 200 && c[2] <= 195;
}
bool looksLikeB(RGBA c)
{
    return c[2] >= 212 && c[0] <= 195;
}

class TransitionBundleGeometryTest : public TransitionTest {
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        if (HasFatalFailure()) return;
        glEnable(GL_DEPTH_TEST);  // as the renderer's view leaves it
        glDepthFunc(GL_LEQUAL);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        load(PRASKET_BUILD_PLUGINS);
    }
    void TearDown() override
    {
        controller.deleteTransitionUnits();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        TransitionTest::TearDown();
    }

    void load(const std::string& folder)
    {
        controller.deleteTransitionUnits();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        registerBuiltInEffectTitles();
        log.clear();
        loader.reset();
        classes = std::make_unique<LoadedPluginClasses>();
        loader =
            std::make_unique<PluginLoader>([this](const std::string& line) { log.push_back(line); }, classes.get());
        loader->loadPluginsAtPath(folder);
        tags.clear();
        const auto group = loader->pluginGroupTransitions();
        pluginClasses.clear();
        for (size_t i = 0; i < group->count(); ++i) {
            tags[group->pluginClassAtIndex(i)->name()] = group->tagAtIndex(i);
            pluginClasses[group->pluginClassAtIndex(i)->name()] = group->pluginClassAtIndex(i);
        }
        controller.setPluginGroup(group);
        const PluginSize size{float(kWidth), float(kHeight)};
        controller.getTransitionUnitsWithSize(&size, nullptr, nullptr);
    }

    struct Frame {
        float mix = 0;
        float p0 = 0;
        int hold = -1;  // -1: as a crossfade from deck A leaves it
        int cut = -1;
        double time = 10.0;
    };

    // Draws the bundle at the frame into a target of the given size (the decks keep theirs) and
    // reads it back.
    Picture draw(const std::string& name, const Frame& frame, int width = kWidth, int height = kHeight)
    {
        const int32_t tag = int32_t(tags.at(name));
        RenderTransitionAttributes record = crossfadeRecord(frame.mix, frame.p0);
        if (frame.hold >= 0) record.holdIndex = uint8_t(frame.hold);
        if (frame.cut >= 0) record.cutIndex = uint8_t(frame.cut);
        record.renderTime = frame.time;
        const bool depth = controller.requiresDepthBuffer(tag);
        if (!target || target->hasDepthBuffer() != depth || width != targetWidth || height != targetHeight) {
            target = OpenGLFBOKit::initFBOWithSize({double(width), double(height)}, depth, false);
            targetWidth = width;
            targetHeight = height;
        }
        fillTarget({0, 255, 0, 255});

        RenderAttributes attributes(2);
        CopyRenderTransitionAttributes(&record, attributes.transitionAttributes());
        SupportedInputs inputs(2);
        InternalRenderData data(&attributes, &inputs);
        data._isEffectSlot = false;
        data._slot = 0;
        data._rect = {0.0f, 0.0f, float(width), float(height)};
        data._numParameters = 1;
        data._parameters[0] = frame.p0;
        data._numTextures = 2;
        data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, textureA};
        data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, textureB};
        target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        stateBefore = GLState::now();
        controller.renderTransition(tag, &data);
        stateAfter = GLState::now();
        glDepthMask(GL_TRUE);
        target->endUpdate();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << name;
        return readTarget(width, height);
    }

    // Probes in deck pixels.
    Probe inA(int x, int y) const { return sampleA(x, y, x + 0.5, y + 0.5); }
    Probe inB(int x, int y) const { return sampleB(x, y, x + 0.5, y + 0.5); }
    Probe sampleA(int x, int y, double sx, double sy, int tolerance = 3) const
    {
        const Colour want = pictureA.sample(sx, sy);
        return {x, y, [want, tolerance](RGBA c) { return near(c, want, tolerance); },
                "deck A at " + std::to_string(sx) + "," + std::to_string(sy)};
    }
    Probe sampleB(int x, int y, double sx, double sy, int tolerance = 3) const
    {
        const Colour want = pictureB.sample(sx, sy);
        return {x, y, [want, tolerance](RGBA c) { return near(c, want, tolerance); },
                "deck B at " + std::to_string(sx) + "," + std::to_string(sy)};
    }
    // Deck A's own pixel scaled by a factor (a dimmed or faded picture over black).
    Probe scaledA(int x, int y, double factor, int tolerance = 4) const
    {
        Colour want = pictureA.texel(x, y);
        for (double& c : want)
            c *= factor;
        return {x, y, [want, tolerance](RGBA c) { return near(c, want, tolerance); },
                "deck A x " + std::to_string(factor)};
    }
    static Probe likeA(int x, int y) { return {x, y, looksLikeA, "some part of deck A"}; }
    static Probe likeB(int x, int y) { return {x, y, looksLikeB, "some part of deck B"}; }
    static Probe black(int x, int y)
    {
        return {x, y, [](RGBA c) { return c[0] <= 8 && c[1] <= 8 && c[2] <= 8; }, "black"};
    }
    // Something dimmer than the deck but not black (a reflection, a darkened fold).
    static Probe dim(int x, int y, int channel, int low, int high)
    {
        return {x, y, [=](RGBA c) { return c[channel] >= low && c[channel] <= high; },
                "channel " + std::to_string(channel) + " in " + std::to_string(low) + ".." + std::to_string(high)};
    }

    static void expectProbes(const Picture& picture, const std::vector<Probe>& probes)
    {
        for (const Probe& probe : probes) {
            const RGBA c = picture.at(probe.x, probe.y);
            EXPECT_TRUE(probe.holds(c)) << "pixel (" << probe.x << ", " << probe.y << ") should be " << probe.what
                                        << ", is " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
        }
    }

    static ::testing::AssertionResult wholeDeck(const Picture& picture, const Picture& deck)
    {
        return matches(
            picture, [&](int x, int y) { return deck.texel(x, y); }, 3);
    }

    std::vector<std::string> log;
    std::unique_ptr<LoadedPluginClasses> classes;
    std::unique_ptr<PluginLoader> loader;
    std::map<std::string, uint32_t> tags;
    std::map<std::string, const PluginClass*> pluginClasses;
    GLState stateBefore{}, stateAfter{};
    int targetWidth = 0;
    int targetHeight = 0;
};

const std::vector<std::string> kBundles = {"Gentavor",  "Essomire",  "Tarquessa", "Norquellin", "Xantello",
                                           "Delvarro",  "Zelborn",   "Vozo",      "Wintrevel",  "Belquorra",
                                           "Corsanth",  "Nessavar",  "Ulvarrin",  "Vesparo",    "Yastrolle",
                                           "Abrenquel", "Bossavint", "Cadrevol",  "Eskelvane",  "Lorvantis",
                                           "Zorvalind", "Dresmolt",  "Ombrasset", "Rostivane",  "Yorvanta"};

TEST_F(TransitionBundleGeometryTest, EveryBundleLoadsAndAnswersItsClassAndQueries)
{
    ASSERT_TRUE(log.empty()) << log.front();
    struct Answers {
        uint32_t parameters;
        double default0;
        uint32_t sdk;
        bool depth, view;
    };
    const std::map<std::string, Answers> expected = {
        {"Gentavor", {1, 0.0, 0x100, false, false}},   {"Essomire", {1, 0.0, 0x120, false, false}},
        {"Tarquessa", {1, 0.25, 0x100, true, true}},   {"Norquellin", {1, 0.33, 0x100, true, true}},
        {"Xantello", {1, 0.5, 0x100, false, true}},    {"Delvarro", {1, 0.5, 0x100, false, true}},
        {"Zelborn", {0, 0.0, 0x110, false, true}},     {"Vozo", {0, 0.0, 0x100, false, true}},
        {"Wintrevel", {1, 0.25, 0x100, false, false}}, {"Belquorra", {0, 0.0, 0x100, false, false}},
        {"Corsanth", {1, 0.5, 0x100, false, false}},   {"Nessavar", {1, 0.0, 0x100, false, false}},
        {"Ulvarrin", {0, 0.0, 0x100, false, false}},   {"Vesparo", {1, 0.5, 0x100, false, false}},
        {"Yastrolle", {1, 0.25, 0x100, false, false}}, {"Abrenquel", {1, 0.0, 0x100, false, false}},
        {"Bossavint", {0, 0.0, 0x100, false, false}},  {"Cadrevol", {0, 0.0, 0x100, false, false}},
        {"Eskelvane", {0, 0.0, 0x100, false, false}},  {"Lorvantis", {1, 0.0, 0x100, false, false}},
        {"Zorvalind", {1, 1.0, 0x100, false, false}},  {"Dresmolt", {1, 1.0, 0x100, false, false}},
        {"Ombrasset", {1, 0.0, 0x100, true, true}},    {"Rostivane", {1, 0.0, 0x100, true, true}},
        {"Yorvanta", {1, 0.0, 0x100, true, true}},
    };
    for (const std::string& name : kBundles) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tags.count(name));
        const Answers& a = expected.at(name);
        const PluginClass* pluginClass = pluginClasses.at(name);
        ASSERT_NE(pluginClass, nullptr);
        EXPECT_EQ(pluginClass->className, name == "Vozo" ? std::string("FallPlugin") : name + "Plugin");
        EXPECT_EQ(pluginClass->numParameters(), a.parameters);
        EXPECT_EQ(pluginClass->defaultParameter(0), a.default0);
        // An index the bundle does not use has no default.
        for (uint32_t index : {1u, 7u})
            EXPECT_EQ(pluginClass->defaultParameter(index), 0.0);
        EXPECT_EQ(pluginClass->SDKVersion(), a.sdk);
        PrasketPlugin* unit = controller.transitionUnit(int32_t(tags.at(name)));
        ASSERT_NE(unit, nullptr);
        for (uint32_t code : {kQueryContinuous, kQueryDepthBuffer, kQueryManipulatesView})
            EXPECT_TRUE(unit->respondsToQuery(code));
        EXPECT_FALSE(unit->queryObject(kQueryContinuous).boolValue());
        EXPECT_EQ(unit->queryObject(kQueryDepthBuffer).boolValue(), a.depth);
        EXPECT_EQ(unit->queryObject(kQueryManipulatesView).boolValue(), a.view);
        EXPECT_FALSE(unit->respondsToQuery(kQueryUnblendedFrames));
        EXPECT_TRUE(unit->queryObject(kQueryUnblendedFrames).isNil());
    }
}

// At the fader's ends every transition shows one whole deck, in place.
TEST_F(TransitionBundleGeometryTest, EveryBundleShowsTheRestingDeckAtTheEnds)
{
    for (const std::string& name : kBundles) {
        SCOPED_TRACE(name);
        const double p0 = name == "Vesparo" ? 0.5 : 0.0;
        EXPECT_TRUE(wholeDeck(draw(name, {0.0f, float(p0)}), pictureA));
        // The cube turns to the resting deck over time (its own test).
        if (name != "Yorvanta") {
            EXPECT_TRUE(wholeDeck(draw(name, {1.0f, float(p0)}), pictureB));
        }
    }
}

TEST_F(TransitionBundleGeometryTest, EveryBundlePutsBackTheStateItChanges)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // something other than GL's defaults
    glCullFace(GL_FRONT);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const std::string& name : kBundles)
        for (const Frame& frame : {Frame{0.3f, 0.5f}, Frame{0.6f, 1.0f, 1, 0}, Frame{0.0f}}) {
            SCOPED_TRACE(name + " at " + std::to_string(frame.mix));
            draw(name, frame);
            const GLState& a = stateBefore;
            const GLState& b = stateAfter;
            EXPECT_EQ(a.blend, b.blend);
            EXPECT_EQ(a.blendSource, b.blendSource);
            EXPECT_EQ(a.blendDestination, b.blendDestination);
            EXPECT_EQ(a.blendColour, b.blendColour);
            EXPECT_EQ(a.cull, b.cull);
            EXPECT_EQ(a.cullMode, b.cullMode);
            EXPECT_EQ(a.envMode, b.envMode);
            EXPECT_EQ(b.activeTexture, GL_TEXTURE0);
            EXPECT_EQ(b.program, 0);
            EXPECT_EQ(a.modelViewDepth, b.modelViewDepth);
            EXPECT_EQ(a.projectionDepth, b.projectionDepth);
            EXPECT_EQ(b.matrixMode, GL_MODELVIEW);
            // A bundle that says it keeps the host's view keeps it; so do the cube and prisms while
            // they show a resting deck.
            const bool keepsView =
                !controller.transitionUnit(int32_t(tags.at(name)))->queryObject(kQueryManipulatesView).boolValue();
            const bool resting = frame.mix == 0.0f && (name == "Zelborn" || name == "Ombrasset" || name == "Rostivane");
            if (keepsView || resting) {
                EXPECT_EQ(a.projection, b.projection);
                EXPECT_EQ(a.modelView, b.modelView);
            }
            // The strip and tile flips leave depth writes on for the host to set.
            if (name != "Tarquessa" && name != "Norquellin") {
                EXPECT_EQ(a.depthMask, b.depthMask);
            }
        }
}

TEST_F(TransitionBundleGeometryTest, MidwayEachBundleDrawsItsGeometry)
{
    struct Case {
        std::string name;
        Frame frame;
        std::vector<Probe> probes;
    };
    // 96 x 64 decks: the unit square of the 3D views spans 48 pixels per unit.
    const std::vector<Case> cases = {
        // 3 strips of 31.2 with gaps of 1.2 at 31.2 and 63.6: midway the middle pair has switched.
        {"Gentavor", {0.5f}, {inA(10, 20), inB(48, 20), inA(80, 20), black(31, 20), black(64, 40)}},
        {"Gentavor", {0.5f, 0.0f, 1, 0}, {inB(10, 20), inA(48, 20), inB(80, 20)}},
        // Fading in: gap opacity 0.05 / 0.06125 over deck A.
        {"Gentavor", {0.05f}, {scaledA(31, 20, 1.0 - 0.05 / 0.06125), inA(30, 20), inA(33, 20)}},
        // 11 strips of 7.64 every 8.84: strips 3..7 switched, 0..2 and 8..10 not.
        {"Gentavor", {0.5f, 1.0f}, {inA(12, 30), inA(21, 30), inB(30, 30), inB(65, 30), inA(75, 30)}},
        {"Essomire", {0.5f}, {inB(10, 20), inA(48, 20), inB(80, 20), black(31, 20)}},
        {"Essomire", {0.07f}, {inA(10, 20), inA(48, 20), inA(80, 20), black(64, 20)}},
        // 5 strips; at m = 0.5 strip 0 has turned fully, strip 2 stands edge-on, strip 4 not yet.
        // Strips 1 and 3 show their visible sides only because back faces are culled.
        {"Tarquessa",
         {0.5f, 0.25f},
         {inB(8, 32), likeB(28, 32), black(48, 32), likeA(67, 32), inA(88, 32)}},
        // Halfway turned strips are centred on their own centre lines.
        {"Tarquessa", {0.5f, 0.25f}, {black(38, 32), black(58, 32)}},
        // Pictures at (-0.9, 0.25, -1) and (0.9, 0.25, -1) turned by 30 degrees, a pixel apart at the
        // centre, reflections below.
        {"Xantello", {0.5f, 0.5f}, {likeA(5, 40), likeA(44, 40), black(48, 40), likeB(52, 40), likeB(90, 40), dim(80, 8, 2, 60, 190)}},
        {"Xantello", {0.25f, 0.5f}, {likeA(40, 40)}},
        // Incoming picture at z = -1 (pixels 24..72 x 16..48), doors open 45 degrees beside it.
        {"Delvarro",
         {0.5f, 0.5f},
         {sampleB(48, 32, 48.0, 32.0, 6), likeA(10, 32), likeA(90, 32), black(48, 52), dim(48, 10, 2, 40, 200)}},
        {"Delvarro", {0.5f, 0.5f, 1, 0}, {sampleA(48, 32, 48.0, 32.0, 6), likeB(10, 32), likeB(90, 32)}},
        // The field of view: 40 degrees brings the doors into view up to pixel 32, 140 degrees puts
        // the camera so close that they pass behind it and the incoming deck shrinks to 26 pixels.
        {"Delvarro", {0.5f, 0.0f}, {likeA(30, 32), likeB(38, 32)}},
        {"Delvarro", {0.5f, 1.0f}, {black(30, 32), likeB(38, 32), black(48, 5)}},
        // Crease at x = -0.5 pushed back; halves dimmed to 0.906; deck B enters from x = 0.
        {"Zelborn",
         {0.5f, 0.0f, 0, 1},
         {sampleB(60, 32, 12.5, 32.5), sampleB(90, 20, 42.5, 20.5), dim(10, 32, 0, 180, 212), dim(40, 32, 0, 190, 210)}},
        {"Zelborn", {0.5f, 0.0f, 1, 0}, {sampleA(30, 32, 78.5, 32.5), dim(56, 32, 2, 200, 218), dim(86, 32, 2, 190, 222)}},
        // Tipped forward by 45 degrees: its top edge near row 50, deck B above, A dimmed to 0.75.
        {"Vozo", {0.5f}, {inB(48, 58), inB(10, 62), dim(48, 10, 0, 150, 180), dim(10, 20, 0, 150, 180)}},
        {"Vozo", {0.5f, 0.0f, 1, 0}, {inA(48, 58), dim(48, 10, 2, 160, 185)}},
        // A quarter size, turned 45 degrees, over deck B.
        {"Wintrevel", {0.5f, 0.25f}, {sampleA(48, 32, 48.5, 32.5, 6), inB(10, 10), inB(85, 55), inB(60, 32)}},
        {"Wintrevel", {0.95f}, {inB(10, 10)}},
        {"Wintrevel", {0.5f, 0.25f, 1, 0}, {sampleB(48, 32, 48.5, 32.5, 6), inA(10, 10)}},
        // Iris of radius 28.8 at the centre; outside it deck A pushed outward.
        {"Belquorra", {0.5f}, {inB(48, 32), inB(70, 40), sampleA(2, 2, 48 - 25.36 * 45.5 / 54.2, 32 - 25.36 * 29.5 / 54.2)}},
        {"Belquorra", {0.5f, 0.0f, 1, 0}, {inA(48, 32), sampleB(10, 32, 48 - 8.65, 32.1)}},
        // Softness 0.5 (n_dist 0.125): deck B around the centre line, A at the top and bottom.
        {"Corsanth", {0.5f, 0.5f}, {inB(48, 32), inA(48, 63), inA(48, 0)}},
        // A hard edge at time 0.5: rows 16 and 48.
        {"Corsanth", {0.5f, 0.0f}, {inB(48, 46), inA(48, 50), inB(48, 18), inA(48, 14)}},
        {"Corsanth", {0.5f, 0.5f, 1, 0}, {inA(48, 32), inB(48, 63)}},
        // One segment swept from 12 o'clock clockwise to 90 degrees.
        {"Nessavar", {0.25f}, {inB(70, 50), inA(70, 14), inA(26, 50), inA(26, 14)}},
        {"Nessavar", {0.25f, 0.0f, 1, 0}, {inB(70, 50), inA(70, 14)}},  // no hold-channel rule
        // 270 degrees: across three corners.
        {"Nessavar", {0.75f}, {inB(94, 1), inB(1, 1), inA(1, 62), inB(94, 62)}},
        // Eight segments of 22.5 of their 45 degrees each.
        {"Nessavar", {0.5f, 1.0f}, {inB(51, 51), inA(59, 48), inB(67, 27), inA(63, 18)}},
        // Seam from (32, 0) to (64, 64) under a 3.2-pixel black band.
        {"Ulvarrin", {0.5f}, {inA(10, 32), inA(40, 32), black(48, 32), inB(56, 32), inB(86, 32), black(32, 0)}},
        // At 0.25 deck B's panel is still 32.8 pixels short of its place.
        {"Ulvarrin", {0.25f}, {inA(10, 32), inA(55, 32), sampleB(90, 32, 90.5 - 32.8, 32.5)}},
        // Zoom 0.75: each half shows the centre 64 x 64 of its deck in 48 x 48, black bars above and
        // below.
        {"Vesparo",
         {0.5f, 0.5f},
         {sampleA(24, 32, 16 + 24.5 * 64 / 48, 32.5 * 64 / 48 - 8 * 64 / 48), black(24, 3), black(72, 60),
          sampleB(72, 32, 16 + 24.5 * 64 / 48, 32.5 * 64 / 48 - 8 * 64 / 48)}},
        // Zoom 1: the centre half width at full height, no bars.
        {"Vesparo", {0.5f, 1.0f}, {sampleA(10, 2, 24 + 10.5, 2.5), sampleB(58, 62, 24 + 10.5, 62.5)}},
        // Zoomed by 3 about the centre, opaque; at 0.75 by 4, half over deck B.
        {"Yastrolle", {0.5f, 0.25f}, {sampleA(0, 0, 96.5 / 3, 64.5 / 3), sampleA(48, 32, 144.5 / 3, 96.5 / 3)}},
        {"Yastrolle", {0.5f, 0.25f, 1, 0}, {sampleB(0, 0, 96.5 / 3, 64.5 / 3)}},
        {"Yastrolle",
         {0.75f, 0.25f},
         {{48, 32,
           [this](RGBA c) {
               const Colour a = pictureA.sample(48.5 / 4 + 36, 32.5 / 4 + 24), b = pictureB.texel(48, 32);
               return near(c, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 1}, 3);
           },
           "half deck A zoomed, half deck B"}}},
        // 3 strips: A's even strips up, odd down, by half the height; B's follow.
        {"Abrenquel",
         {0.5f},
         {sampleA(10, 48, 10.5, 16.5), sampleB(10, 16, 10.5, 48.5), sampleA(48, 16, 48.5, 48.5),
          sampleB(48, 48, 48.5, 16.5)}},
        {"Bossavint", {0.25f}, {sampleA(10, 32, 22.5, 32.5), sampleB(80, 32, 44.5, 32.5), sampleA(71, 32, 83.5, 32.5)}},
        {"Cadrevol",
         {0.25f},
         {{10, 10,
           [this](RGBA c) {
               const Colour a = pictureA.texel(10, 10), b = pictureB.texel(10, 10);
               return near(c, {a[0] + b[0] / 2, a[1] + b[1] / 2, a[2] + b[2] / 2, 1}, 3);
           },
           "deck A plus half deck B"}}},
        {"Cadrevol",
         {0.5f},
         {{10, 10,
           [this](RGBA c) {
               const Colour a = pictureA.texel(10, 10), b = pictureB.texel(10, 10);
               return near(c, {a[0] + b[0], a[1] + b[1], a[2] + b[2], 1}, 3);
           },
           "deck A plus deck B"}}},
        {"Eskelvane", {0.5f}, {sampleA(24, 32, 49, 33), sampleB(72, 32, 49, 33), black(24, 5), black(72, 58)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.frame.mix) + ", p0 " + std::to_string(c.frame.p0));
        expectProbes(draw(c.name, c.frame), c.probes);
    }
}

// Pixels in the columns that show deck B with the hold channel at 0 and deck A with it at 1:
// the prisms' side faces, which show the incoming deck, while their faces keep their decks.
int swappedSides(const Picture& hold0, const Picture& hold1, int fromX, int toX)
{
    int count = 0;
    for (int y = 0; y < hold0.height; ++y)
        for (int x = fromX; x < toX; ++x)
            count += looksLikeB(hold0.at(x, y)) && looksLikeA(hold1.at(x, y));
    return count;
}

TEST_F(TransitionBundleGeometryTest, RollingPrismsShowTheirFacesAndInnerSides)
{
    // Three slices midway: turned 45 degrees, spread apart and pulled back. Even slices roll
    // upward (deck A above, B below), the odd middle one downward.
    const Picture three = draw("Ombrasset", {0.5f});
    expectProbes(three, {likeA(6, 40), likeB(6, 24), likeB(48, 40), likeA(48, 24), likeA(90, 40), likeB(90, 24),
                         likeB(30, 32), likeB(66, 32)});
    // The gaps show the inner side faces of the outer slices in the incoming deck; the middle
    // slice has none.
    const Picture threeHeld1 = draw("Ombrasset", {0.5f, 0.0f, 1, 0});
    expectProbes(threeHeld1, {likeA(30, 32), likeA(66, 32), likeB(48, 40), likeA(48, 24)});
    EXPECT_GT(swappedSides(three, threeHeld1, 0, 40), 100);
    EXPECT_GT(swappedSides(three, threeHeld1, 56, 96), 100);
    EXPECT_EQ(swappedSides(three, threeHeld1, 42, 54), 0);
    // Six slices: every slice has a side face; the middle two face each other edge-on across the
    // centre line.
    const Picture six = draw("Ombrasset", {0.5f, 0.5f}), sixHeld1 = draw("Ombrasset", {0.5f, 0.5f, 1, 0});
    EXPECT_GT(swappedSides(six, sixHeld1, 0, 96), 200);
    expectProbes(six, {black(48, 32)});
    // Nine slices: the side faces sample the incoming deck beside each slice's inner edge, cut at
    // the deck's border. With deck B's outer columns green, the middle of the frame shows green
    // only as slivers where a side ends at the border; sampling past the border would smear the
    // edge column over a sixth of the side faces of slices 3 and 5.
    const Picture edged = makePicture([this](int x, int y) {
        return x == 0 || x == kWidth - 1 ? RGBA{0, 255, 0, 255} : pictureB.at(x, y);
    });
    const GLuint plainB = textureB;
    textureB = makeRectTexture(kWidth, kHeight, edged.rgba);
    const Picture nine = draw("Ombrasset", {0.5f, 1.0f});
    glDeleteTextures(1, &textureB);
    textureB = plainB;
    int green = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 24; x < 72; ++x)
            green += nine.at(x, y)[1] > 200 && nine.at(x, y)[0] < 60 && nine.at(x, y)[2] < 60;
    EXPECT_LT(green, 8);  // 2 with the cut, 16 without it
    // Rows turning about the vertical axis: even rows show A on the left and B on the right,
    // the odd middle row the other way round; the rows above and below show their inner sides.
    const Picture rows = draw("Rostivane", {0.5f}), rowsHeld1 = draw("Rostivane", {0.5f, 0.0f, 1, 0});
    expectProbes(rows, {likeA(30, 48), likeB(60, 48), likeB(30, 30), likeA(60, 30), likeA(30, 15), likeB(60, 15)});
    EXPECT_GT(swappedSides(rows, rowsHeld1, 0, 96), 100);
}

TEST_F(TransitionBundleGeometryTest, CubeTurnsAtItsSpeedAndSettlesOnTheRestingDeck)
{
    // A slot that starts with the hold channel at 1 starts on deck B's face.
    draw("Gentavor", {0.0f});
    EXPECT_TRUE(wholeDeck(draw("Yorvanta", {1.0f, 0.0f, -1, -1, 5.0}), pictureB));

    // At rest on deck A with the cube at 0 nothing turns, however much time passes.
    draw("Gentavor", {0.0f});
    EXPECT_TRUE(wholeDeck(draw("Yorvanta", {0.0f, 0.0f, -1, -1, 10.0}), pictureA));
    EXPECT_TRUE(wholeDeck(draw("Yorvanta", {0.0f, 0.0f, -1, -1, 11.5}), pictureA));
    // Midway the cube backs away by 0.8: deck A's face at 0.684 of the size, its reflection
    // below it at half strength next to the edge, black above.
    // The full pull-back holds from 0.34 to 0.66.
    for (float mix : {0.34f, 0.5f, 0.66f})
        expectProbes(draw("Yorvanta", {mix, 0.0f, 0, 1, 11.5}),
                     {sampleA(48, 32, 48.5, 32.5, 6), dim(48, 5, 0, 70, 130), black(48, 60)});

    // At rest on deck B the cube turns on at 45 degrees a second (parameter 0) or 135 (1)
    // until deck B's face is in front, and stays there.
    for (const auto& [p0, seconds] : {std::pair{0.0f, 2.0}, std::pair{1.0f, 0.7}}) {
        SCOPED_TRACE(p0);
        draw("Gentavor", {0.0f});
        draw("Yorvanta", {0.0f, p0, 0, 0, 20.0});
        draw("Yorvanta", {1.0f, p0, 1, 1, 20.5});
        EXPECT_FALSE(wholeDeck(draw("Yorvanta", {1.0f, p0, 1, 1, 20.0 + seconds - 0.1}), pictureB));
        EXPECT_TRUE(wholeDeck(draw("Yorvanta", {1.0f, p0, 1, 1, 20.0 + seconds}), pictureB));
        EXPECT_TRUE(wholeDeck(draw("Yorvanta", {1.0f, p0, 1, 1, 21.0 + seconds}), pictureB));
    }
}

// Runs of deck pixels along a line, separated by black gaps.
int tileRuns(const Picture& picture, bool alongX, int at)
{
    int runs = 0;
    bool inTile = false;
    for (int i = 0; i < (alongX ? picture.width : picture.height); ++i) {
        const RGBA c = alongX ? picture.at(i, at) : picture.at(at, i);
        const bool tile = looksLikeA(c);
        runs += tile && !inTile;
        inTile = tile;
    }
    return runs;
}

TEST_F(TransitionBundleGeometryTest, FlippingTilesMakeSquareTilesInAnEvenRowCount)
{
    // On a 4:3 picture: 3, 6 and 12 columns give 4, 6 and 10 rows. Just past the gap phase no tile
    // has turned yet and the gaps are cleared black. Lines through the first tile's centre.
    struct Grid {
        float p0;
        int columns, rows;
    };
    for (const Grid& grid : {Grid{0.0f, 3, 4}, Grid{0.33f, 6, 6}, Grid{1.0f, 12, 10}}) {
        SCOPED_TRACE(grid.columns);
        const Picture picture = draw("Norquellin", {0.13f, grid.p0}, 384, 288);
        const double u = 2.0 / (16 * grid.columns + 1), a = 0.75;
        const int x = int((8.5 * u) * 192);
        const int y = int((1 + (grid.rows / 2 - 1) * 16 * u / a + u / (2 * a) + 7.5 * u / a) * 144);
        EXPECT_EQ(tileRuns(picture, true, y), grid.columns);
        EXPECT_EQ(tileRuns(picture, false, x), grid.rows);
        // Square tiles: as many pixels wide as high (the second row, whole on every grid).
        const int second = y - int(16 * u / a * 144);
        auto extent = [&](int dx, int dy) {
            int n = 1;
            while (n < 200 && looksLikeA(picture.at(x + n * dx, second + n * dy)))
                ++n;
            return n;
        };
        const int wide = extent(1, 0) + extent(-1, 0) - 1, high = extent(0, 1) + extent(0, -1) - 1;
        EXPECT_NEAR(wide, high, 2);
    }
}

TEST_F(TransitionBundleGeometryTest, FlippingTilesFollowOneRandomOrderPerTransition)
{
    // Parameter 0.33: 6 columns; on a 3:2 picture 4 rows. Gap width u = 2/97 of the unit square,
    // about one pixel: vertical gaps every 15.8 pixels, a horizontal one around row 47.7.
    expectProbes(draw("Norquellin", {0.1f, 0.33f}),
                 {scaledA(16, 30, 0.2), scaledA(40, 47, 0.2), inA(40, 40), inA(8, 8), scaledA(32, 20, 0.2)});
    expectProbes(draw("Norquellin", {0.9f, 0.33f}), {inB(40, 40), {16, 30, [](RGBA c) { return c[2] < 60; }, "dark"}});

    // Midway (sweep 0.5) ranks 0..9 of 24 have turned to deck B, ranks 15..23 still show A, ranks
    // 10, 11 are past the edge (B), 13, 14 before it (A) and rank 12 stands edge-on: the tiles
    // count 12 B, 11 A, 1 black whatever the order.
    auto tileKinds = [this](const Picture& picture) {
        std::string kinds;
        const double u = 2.0 / 97.0, a = 64.0 / 96.0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) {
                // A quarter of the tile left of its centre: off the edge-on tile's sliver.
                const double x = -1 + u + 16 * u * c + 3.75 * u;
                const double y = (4 / 2 - 1) * 16 * u / a + u / (2 * a) - 16 * u / a * r + 7.5 * u / a;
                const RGBA colour = picture.at(int((x + 1) * 48), int((y + 1) * 32));
                kinds += looksLikeA(colour) ? 'A' : looksLikeB(colour) ? 'B' : colour[0] + colour[2] < 20 ? '.' : '?';
            }
        return kinds;
    };
    draw("Norquellin", {1.0f, 0.33f, 1, 1, 19.0});
    const std::string first = tileKinds(draw("Norquellin", {0.5f, 0.33f, 0, 1, 20.0}));
    EXPECT_EQ(std::count(first.begin(), first.end(), 'B'), 12) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), 'A'), 11) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '.'), 1) << first;
    // Further along the same transition the order stays.
    const std::string later = tileKinds(draw("Norquellin", {0.8f, 0.33f, 0, 1, 25.0}));
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] == 'B') {
            EXPECT_EQ(later[i], 'B') << i;
        }
    // Reaching the other end and coming back draws a new order from the clock at that moment.
    draw("Norquellin", {1.0f, 0.33f, 1, 1, 30.0});
    const std::string again = tileKinds(draw("Norquellin", {0.5f, 0.33f, 0, 1, 31.0}));
    EXPECT_EQ(std::count(again.begin(), again.end(), 'B'), 12) << again;
    EXPECT_NE(again, first);
    // The same moment gives the same order.
    draw("Norquellin", {1.0f, 0.33f, 1, 1, 32.0});
    EXPECT_EQ(tileKinds(draw("Norquellin", {0.5f, 0.33f, 0, 1, 20.0})), first);
}

// The cell centres of the 3 x 3 wall: cell 0 top left, row by row.
std::string wallKinds(const Picture& picture)
{
    std::string kinds;
    for (int cell = 0; cell < 9; ++cell) {
        const RGBA c = picture.at((cell % 3) * 32 + 16, (2 - cell / 3) * 64 / 3 + 11);
        kinds += looksLikeA(c) ? 'A' : looksLikeB(c) ? 'B' : '?';
    }
    return kinds;
}

TEST_F(TransitionBundleGeometryTest, WallCellsSwitchByTheirDelaysAndStrobe)
{
    // The first shipped sequence switches the cells in reading order, a ninth apart.
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.5f})), "BBBBBAAAA");
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.05f})), "BAAAAAAAA");
    // With the hold channel at 1 the roles swap and the progress runs from the other end.
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.5f, 0.0f, 1, 0})), "AAAAABBBB");
    // A cell shows the whole deck scaled into it.
    expectProbes(draw("Lorvantis", {0.5f}), {sampleB(16, 53, 16.5 * 3 - 0, (53.5 - 128.0 / 3) * 3)});

    // Zorvalind: the first frame swaps, putting deck A into the corners and the centre; it swaps
    // again only after the period (0.05 s at parameter 0, 0.5 s by default).
    // Each period is checked to within 2 %.
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 1.0f, -1, -1, 10.0})), "ABABABABA");
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 1.0f, -1, -1, 10.49})), "ABABABABA");
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 1.0f, -1, -1, 10.51})), "BABABABAB");
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 0.0f, -1, -1, 10.559})), "BABABABAB");
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 0.0f, -1, -1, 10.561})), "ABABABABA");
    // A clock that went back restarts the period from there instead of stalling.
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 0.0f, -1, -1, 3.0})), "ABABABABA");
    EXPECT_EQ(wallKinds(draw("Zorvalind", {0.5f, 0.0f, -1, -1, 3.06})), "BABABABAB");
}

// Lorvantis built into a scratch folder with a Sequences.xml of the test's own.
class LorvantisSequencesTest : public TransitionBundleGeometryTest {
protected:
    void useSequences(const std::string& text)
    {
        const fs::path folder = fs::temp_directory_path() / ("sequences-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(fs::path(PRASKET_BUILD_PLUGINS) / "Lorvantis.plugin", folder / "Lorvantis.plugin",
                 fs::copy_options::recursive);
        std::ofstream(folder / "Lorvantis.plugin/Contents/Resources/Sequences.xml") << text;
        ::testing::internal::CaptureStderr();
        load(folder.string());
        logged = ::testing::internal::GetCapturedStderr();
        fs::remove_all(folder);
    }
    std::string logged;
};

TEST_F(LorvantisSequencesTest, ReaderKeepsSequencesAmidCommentsAndClampsDelays)
{
    // Indented, with comments and a stray element between the sequences; delays out of range,
    // a cell number out of range, a name too short to carry one, and an empty sequence.
    useSequences(R"(<?xml version="1.0"?>
<sequences>
  <!-- first: everything at once but the corners never -->
  <sequence>
    <cell1>1.5</cell1> <cell3>7</cell3> <cell7>2</cell7> <cell9>1</cell9>
    <cell5>-0.2</cell5> <cell0>1</cell0> <cel>1</cel> <cell10>1</cell10>
  </sequence>
  <note>not a sequence</note>
  <sequence/>
  <sequence><tile5>0.9</tile5><tile5>0.6</tile5></sequence>
</sequences>
)");
    ASSERT_TRUE(tags.count("Lorvantis"));
    EXPECT_NE(logged.find("Error: not sequence XML node."), std::string::npos) << logged;
    // p0 0 picks the first of three, 0.5 the second, 1 the third.
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.99f, 0.0f})), "ABABBBABA");
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.01f, 0.5f})), "BBBBBBBBB");
    // The later element for the same cell wins: 0.6, not 0.9.
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.5f, 1.0f})), "BBBBABBBB");
    EXPECT_EQ(wallKinds(draw("Lorvantis", {0.7f, 1.0f})), "BBBBBBBBB");
}

TEST_F(LorvantisSequencesTest, WithoutSequencesTheWallIsNotDrawn)
{
    for (const std::string& text : {std::string("<other><sequence/></other>"), std::string("not xml <")}) {
        useSequences(text);
        ASSERT_TRUE(tags.count("Lorvantis"));
        EXPECT_TRUE(matches(
            draw("Lorvantis", {0.5f}),
            [](int, int) {
                return Colour{0, 1, 0, 1};
            },
            0));
        EXPECT_TRUE(wholeDeck(draw("Lorvantis", {1.0f}), pictureB));
    }
}

TEST_F(TransitionBundleGeometryTest, NoisySwitchCutsMidwayBehindTearingRollAndBars)
{
    // Strength 0: no tearing and no bars, but the roll of the first frame (1/60 s at two heights
    // per second) moves the picture up by 64/30 pixels; the cut is at 0.5.
    const double roll = 64.0 / 30.0;
    expectProbes(draw("Dresmolt", {0.5f, 0.0f}),
                 {sampleB(30, 40, 30.5, 40.5 - roll), sampleB(70, 10, 70.5, 10.5 - roll)});
    expectProbes(draw("Dresmolt", {0.49f, 0.0f}), {likeA(30, 40)});
    // Full strength midway: rows are torn sideways, so some rows no longer match the deck.
    const Picture torn = draw("Dresmolt", {0.5f, 1.0f, -1, -1, 50.0});
    int movedRows = 0;
    for (int y = 2; y < kHeight - 2; ++y)
        if (!near(torn.at(48, y), pictureB.sample(48.5, y + 0.5), 12)) ++movedRows;
    EXPECT_GT(movedRows, 8);
    // Scan bars 7.7 pixels high, 20.5 apart, at half opacity midway; at 50 s the first starts at
    // row 6. Deck B's blue is 230 wherever the tearing and roll take a pixel from.
    for (const auto& [y, blue] : {std::pair{10, 115}, {20, 230}, {30, 115}, {40, 230}, {50, 115}})
        EXPECT_NEAR(torn.at(48, y)[2], blue, 4) << y;
    // Narrow outputs whose run bounds round to nothing draw without faulting.
    for (int width : {4, 16, 19})
        EXPECT_TRUE(looksLikeB(draw("Dresmolt", {1.0f, 1.0f}, width).at(1, 30))) << width;
    draw("Dresmolt", {0.5f, 1.0f}, 4);
}

}  // namespace
}  // namespace prasket::test
