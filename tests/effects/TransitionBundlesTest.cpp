// The build's cut-driven and beat-driven transition bundles, loaded through the plug-in loader
// and drawn through the transition unit controller as the transition stage drives them, frame by
// frame with the crossfader's channels, the render time and the beat. Pixels are compared with
// the geometry each transition must show.
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>

#include "TransitionFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "render/TransitionUtils.h"

namespace prasket::test {
namespace {

// One frame of the crossfader and the clock.
struct Frame {
    float mix = 0;
    uint8_t hold = 0, cut = 0;
    double time = 10;
    std::optional<float> beat = 0.0f;  // none: the host reports no beat
    float parameter = 0;
};

// The frame loop's channels at rest on a deck.
Frame restOn(int deck, double time = 10, float parameter = 0, std::optional<float> beat = 0.0f)
{
    const uint8_t d = uint8_t(deck);
    return {float(deck), d, d, time, beat, parameter};
}
// Under way from one deck toward the other.
Frame fading(int from, float mix, double time = 10, float parameter = 0, std::optional<float> beat = 0.0f)
{
    return {mix, uint8_t(from), uint8_t(1 - from), time, beat, parameter};
}

// Render data of a host without beat information.
class NoBeatRenderData : public InternalRenderData {
public:
    using InternalRenderData::InternalRenderData;
    PluginObject extendedQuery(const PluginObject& code, const PluginObject& channel) override
    {
        if (code.isNumber() && uint32_t(code.numberValue()) == kExtendedQueryBeat) return {};
        return InternalRenderData::extendedQuery(code, channel);
    }
};

RGBA rgbaOf(const Colour& c)
{
    RGBA out{};
    for (int k = 0; k < 4; ++k)
        out[size_t(k)] = uint8_t(std::lround(std::clamp(c[k], 0.0, 1.0) * 255.0));
    return out;
}

Colour scaled(Colour c, double by)
{
    for (int k = 0; k < 3; ++k)
        c[k] *= by;
    return c;
}

class TransitionBundlesTest : public TransitionTest {
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        if (HasFatalFailure()) return;
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        registerBuiltInEffectTitles();
        loader.loadPluginsAtPath(std::string(PRASKET_BUILD_PLUGINS));
        ASSERT_TRUE(log.empty()) << log.front();
        const PluginGroup& group = *loader.pluginGroupTransitions();
        for (size_t i = 0; i < group.count(); ++i) {
            tags[group.pluginClassAtIndex(i)->name()] = int32_t(group.tagAtIndex(i));
            pluginClasses[group.pluginClassAtIndex(i)->name()] = group.pluginClassAtIndex(i);
        }
        controller.setPluginGroup(loader.pluginGroupTransitions());
        restart();
        // As the renderer sets up its context.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    void TearDown() override
    {
        glDisable(GL_DEPTH_TEST);
        TransitionTest::TearDown();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
    }

    // Fresh instances: the next frame starts a slot.
    void restart()
    {
        const PluginSize size{float(kWidth), float(kHeight)};
        controller.getTransitionUnitsWithSize(&size, nullptr, nullptr);
    }

    int32_t tag(const std::string& name) const
    {
        const auto found = tags.find(name);
        return found == tags.end() ? -1 : found->second;
    }

    // Draws one frame into a target with a depth buffer when the bundle asks for one, as the
    // transition stage does, and reads it back.
    Picture draw(const std::string& name, const Frame& frame)
    {
        const int32_t t = tag(name);
        EXPECT_GE(t, 0) << name << " not loaded";
        const bool depth = controller.requiresDepthBuffer(t);
        if (depth != target->hasDepthBuffer())
            target = OpenGLFBOKit::initFBOWithSize({double(kWidth), double(kHeight)}, depth, false);
        fillTarget({0, 255, 0, 255});

        RenderAttributes attributes(2);
        RenderTransitionAttributes* record = attributes.transitionAttributes();
        record->mix = frame.mix;
        record->holdIndex = frame.hold;
        record->cutIndex = frame.cut;
        record->renderTime = frame.time;
        record->value1 = frame.parameter;
        for (int deck = 0; deck < 2; ++deck)
            attributes.channelAttributes(deck)->beat = frame.beat.value_or(0.0f);
        SupportedInputs inputs(2);
        std::unique_ptr<InternalRenderData> data = frame.beat
                                                       ? std::make_unique<InternalRenderData>(&attributes, &inputs)
                                                       : std::make_unique<NoBeatRenderData>(&attributes, &inputs);
        data->_isEffectSlot = false;
        data->_slot = 0;
        data->_rect = {0.0f, 0.0f, float(kWidth), float(kHeight)};
        data->_numParameters = 1;
        data->_parameters[0] = frame.parameter;
        data->_numTextures = 2;
        data->_texuteInfo[0] = {GL_TEXTURE_RECTANGLE, textureA};
        data->_texuteInfo[1] = {GL_TEXTURE_RECTANGLE, textureB};
        target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        controller.renderTransition(t, data.get());
        glDepthMask(GL_TRUE);
        target->endUpdate();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << name;
        return readTarget();
    }
    // Draws the frames in order and answers the last picture.
    Picture drawSequence(const std::string& name, const std::vector<Frame>& frames)
    {
        Picture last;
        for (const Frame& frame : frames)
            last = draw(name, frame);
        return last;
    }

    Colour a(double x, double y) const { return pictureA.sample(x, y); }
    Colour b(double x, double y) const { return pictureB.sample(x, y); }
    Colour deck(int d, double x, double y) const { return d == 0 ? a(x, y) : b(x, y); }
    Colour deckAt(int d, int x, int y) const { return deck(d, x + 0.5, y + 0.5); }

    // What a model says a pixel shows: which part of the picture (a deck, a copy, the
    // background) and its colour there.
    struct Shown {
        int part;
        Colour colour;
    };
    using Model = std::function<std::optional<Shown>(double, double)>;

    // Pixels on a sparse grid whose centre and the points 1.5 pixels around it lie in the same
    // part (away from the edges of moving shapes) against the model; at least `minimum` checked.
    static ::testing::AssertionResult matchesAwayFromEdges(const Picture& picture, const Model& model, int minimum = 20,
                                                           int tolerance = 3)
    {
        int checked = 0;
        for (int y = 1; y < kHeight; y += 3)
            for (int x = 1; x < kWidth; x += 3) {
                const double cx = x + 0.5, cy = y + 0.5;
                const std::optional<Shown> want = model(cx, cy);
                if (!want) continue;
                bool steady = true;
                for (auto [dx, dy] : {std::pair{-1.5, 0.0}, {1.5, 0.0}, {0.0, -1.5}, {0.0, 1.5}}) {
                    const std::optional<Shown> near = model(cx + dx, cy + dy);
                    steady = steady && near && near->part == want->part;
                }
                if (!steady) continue;
                ++checked;
                const RGBA got = picture.at(x, y);
                for (int k = 0; k < 3; ++k)
                    if (std::abs(got[k] - std::clamp(want->colour[k], 0.0, 1.0) * 255.0) > tolerance + 0.5)
                        return ::testing::AssertionFailure()
                               << "pixel (" << x << ", " << y << ") channel " << k << ": got " << int(got[k])
                               << ", expected " << want->colour[k] * 255.0;
            }
        if (checked < minimum) return ::testing::AssertionFailure() << "only " << checked << " pixels checked";
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> log;
    LoadedPluginClasses classes;
    PluginLoader loader{[this](const std::string& line) { log.push_back(line); }, &classes};
    std::map<std::string, int32_t> tags;
    std::map<std::string, const PluginClass*> pluginClasses;
};

TEST_F(TransitionBundlesTest, EveryBundleLoadsAnswersItsClassAndShowsTheHeldDeckAtRest)
{
    struct Case {
        std::string name;
        uint32_t sdk, parameters;
        double default0;
        bool depth;
        float parameter;                                  // used for the pictures
        std::function<Colour(int d, int x, int y)> rest;  // the picture at rest on deck d
    };
    auto plain = [this](int d, int x, int y) { return deckAt(d, x, y); };
    // Fennisk at zoom 1: each half shows the middle of its deck, the deck left behind at 40 %.
    auto sideBySide = [this](int d, int x, int y) {
        const int half = x < kWidth / 2 ? 0 : 1;
        const Colour c = deck(half, x % (kWidth / 2) + kWidth / 4 + 0.5, y + 0.5);
        return half == d ? c : scaled(c, 0.4);
    };
    const std::vector<Case> cases = {
        {"Fennisk", 256, 1, 0.5, false, 1.0f, sideBySide},  {"Gorvantle", 256, 0, 0.0, false, 0.0f, plain},
        {"Hestrade", 256, 1, 0.5, false, 0.5f, plain},      {"Mervantic", 256, 1, 0.5, true, 0.5f, plain},
        {"Lumbrisk", 256, 1, 0.5, true, 0.5f, plain},       {"Jorvessa", 256, 1, 0.6, false, 0.6f, plain},
        {"Holmarric", 288, 1, 0.625, false, 0.625f, plain}, {"Istravon", 288, 1, 0.625, false, 0.625f, plain},
        {"Kastrelle", 288, 1, 0.75, false, 0.75f, plain},   {"Arvendis", 272, 1, 1.0, false, 1.0f, plain},
        {"Varquenne", 272, 1, 0.0, true, 0.0f, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(tag(c.name), 0);
        const PluginClass* pluginClass = pluginClasses[c.name];
        ASSERT_NE(pluginClass, nullptr);
        EXPECT_EQ(pluginClass->SDKVersion(), c.sdk);
        EXPECT_EQ(pluginClass->numParameters(), c.parameters);
        EXPECT_EQ(pluginClass->defaultParameter(0), c.default0);
        // An index the bundle does not use has no default.
        for (uint32_t index : {1u, 7u})
            EXPECT_EQ(pluginClass->defaultParameter(index), 0.0);
        PrasketPlugin* unit = controller.transitionUnit(tag(c.name));
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(controller.requiresDepthBuffer(tag(c.name)), c.depth);
        EXPECT_EQ(unit->queryObject(kQueryManipulatesView).boolValue(), c.depth);
        EXPECT_TRUE(unit->respondsToQuery(kQueryContinuous));
        EXPECT_FALSE(unit->queryObject(kQueryContinuous).boolValue());
        EXPECT_FALSE(unit->respondsToQuery(kQueryUnblendedFrames));

        // The first frame of a slot, then a later one: still at rest.
        for (int d : {0, 1}) {
            restart();
            for (double time : {10.0, 10.5}) {
                const Picture picture = draw(c.name, restOn(d, time, c.parameter, float(time * 2)));
                EXPECT_TRUE(matches(
                    picture, [&](int x, int y) { return c.rest(d, x, y); }, 3))
                    << "deck " << d << " at " << time;
            }
        }
    }
}

TEST_F(TransitionBundlesTest, CutFrameShowsTheLeavingDeckThenItsCopyIsAnimatedAwayForOneSecond)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double maxRadius = std::hypot(kWidth, kHeight) / 2;
    for (const std::string name : {"Gorvantle", "Hestrade"}) {
        SCOPED_TRACE(name);
        restart();
        draw(name, restOn(0, 10.0));
        // The frame of the cut still shows deck A, unchanged.
        EXPECT_TRUE(matches(draw(name, fading(0, 0.2f, 10.1)), [&](int x, int y) { return deckAt(0, x, y); }));
        // Half a second on: deck B under the copy of deck A, with a hole of half the maximum radius
        // (Gorvantle) or shrunk to a quarter about the centre, unturned at parameter 0 (Hestrade).
        const Picture half = draw(name, fading(0, 0.4f, 10.6));
        EXPECT_TRUE(matchesAwayFromEdges(half, [&](double x, double y) -> std::optional<Shown> {
            if (name == "Gorvantle") {
                if (std::hypot(x - cx, y - cy) < maxRadius * 0.5) return Shown{1, b(x, y)};
                return Shown{0, a(x, y)};
            }
            const double sx = cx + (x - cx) * 4, sy = cy + (y - cy) * 4;
            if (sx > 0 && sx < kWidth && sy > 0 && sy < kHeight) return Shown{0, a(sx, sy)};
            return Shown{1, b(x, y)};
        }));
        // Pruned after one second: deck B alone.
        EXPECT_TRUE(matches(draw(name, fading(0, 0.6f, 11.15)), [&](int x, int y) { return deckAt(1, x, y); }));
    }

    // Hestrade fades its copy during the last tenth of the second: at 0.95 s half of it.
    restart();
    drawSequence("Hestrade", {restOn(0, 10.0, 0.0f), fading(0, 0.2f, 10.0 + 1.0 / 64, 0.0f)});
    // A copy at age 0.5 with half a turn per second has turned by 90 degrees.
    const Picture turned = draw("Hestrade", fading(0, 0.4f, 10.0 + 1.0 / 64 + 0.5, 0.5f));
    EXPECT_TRUE(matchesAwayFromEdges(
        turned,
        [&](double x, double y) -> std::optional<Shown> {
            // Undo the turn by 90 degrees and the zoom of 1/4 about the centre.
            const double sx = cx + (y - cy) * 4, sy = cy - (x - cx) * 4;
            if (sx > 0 && sx < kWidth && sy > 0 && sy < kHeight) return Shown{0, a(sx, sy)};
            return Shown{1, b(x, y)};
        },
        10));
}

TEST_F(TransitionBundlesTest, FenniskSwingsTheCapturedHalfFromExactlyOverTheLiveHalf)
{
    const int half = kWidth / 2;
    auto live = [&](int x, int y, double dimLeft, double dimRight) {
        const int side = x < half ? 0 : 1;
        return scaled(deck(side, x % half + kWidth / 4 + 0.5, y + 0.5), side == 0 ? dimLeft : dimRight);
    };
    draw("Fennisk", restOn(0, 10.0, 1.0f));
    // Deck B reached: deck A's half is dimmed, but its fresh copy lies exactly over it.
    const Picture captured = draw("Fennisk", restOn(1, 10.1, 1.0f));
    EXPECT_TRUE(matches(
        captured, [&](int x, int y) { return live(x, y, 1.0, 1.0); }, 3));
    // Half a second later the copy has swung away and come toward the viewer: the left half no
    // longer shows the plain dimmed deck everywhere; after a second it is gone.
    const Picture swinging = draw("Fennisk", restOn(1, 10.6, 1.0f));
    EXPECT_FALSE(matches(
        swinging, [&](int x, int y) { return live(x, y, 0.4, 1.0); }, 3));
    EXPECT_TRUE(matches(
        draw("Fennisk", restOn(1, 11.2, 1.0f)), [&](int x, int y) { return live(x, y, 0.4, 1.0); }, 3));

    // At parameter 0 each half shows the whole picture at half size on a cleared background.
    restart();
    const Picture small = draw("Fennisk", fading(0, 0.5f, 10.0, 0.0f));
    const RGBA cleared = small.at(24, 5);  // cleared, not the green fill
    EXPECT_EQ(cleared[0] + cleared[1] + cleared[2], 0);
    EXPECT_TRUE(colourNear(small.at(24, 32), rgbaOf(a(49.0, 33.0)), 3));
    EXPECT_TRUE(colourNear(small.at(72, 32), rgbaOf(b(49.0, 33.0)), 3));
}

TEST_F(TransitionBundlesTest, JorvessaSplitsAlongTheDiagonalAndSwingsTheHalvesApart)
{
    const double maxAngle = std::atan(double(kWidth) / kHeight);
    // Where a triangle, turned about its pivot by the turn, covers the point: the point it
    // shows, else nothing.
    struct Triangle {
        double corners[3][2];
        double pivot[2];
        double turn;
    };
    auto covered = [](const Triangle& t, double angle, double x, double y) -> std::optional<std::pair<double, double>> {
        const double c = std::cos(-t.turn * angle), s = std::sin(-t.turn * angle);
        const double dx = x - t.pivot[0], dy = y - t.pivot[1];
        const double ux = t.pivot[0] + dx * c - dy * s, uy = t.pivot[1] + dx * s + dy * c;
        auto side = [&](int i, int j) {
            return (t.corners[j][0] - t.corners[i][0]) * (uy - t.corners[i][1]) -
                   (t.corners[j][1] - t.corners[i][1]) * (ux - t.corners[i][0]);
        };
        const double d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
        const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
        if (!inside) return std::nullopt;
        return std::pair{ux, uy};
    };
    const double w = kWidth, h = kHeight;
    const Triangle fromA[2] = {{{{0, h}, {w, 0}, {0, 0}}, {0, h}, -1}, {{{0, h}, {w, h}, {w, 0}}, {w, 0}, -1}};
    const Triangle fromB[2] = {{{{0, 0}, {0, h}, {w, h}}, {0, 0}, 1}, {{{0, 0}, {w, h}, {w, 0}}, {w, h}, 1}};

    // Default duration 2 s: the cut frame shows deck A, one second later each half has turned
    // by half the angle between the diagonal and the vertical edges.
    draw("Jorvessa", restOn(0, 10.0, 0.6f));
    EXPECT_TRUE(matches(draw("Jorvessa", fading(0, 0.3f, 10.0 + 1.0 / 64, 0.6f)),
                        [&](int x, int y) { return deckAt(0, x, y); }));
    const Picture halfway = draw("Jorvessa", fading(0, 0.6f, 11.0 + 1.0 / 64, 0.6f));
    auto model = [&](const Triangle* triangles, int leaving, int entering) {
        return [&, triangles, leaving, entering](double x, double y) -> std::optional<Shown> {
            for (int i : {1, 0})  // the second triangle is drawn over the first
                if (auto shown = covered(triangles[i], maxAngle / 2, x, y))
                    return Shown{i, deck(leaving, shown->first, shown->second)};
            return Shown{2, deck(entering, x, y)};
        };
    };
    EXPECT_TRUE(matchesAwayFromEdges(halfway, model(fromA, 0, 1)));
    // At the end of the duration both halves have left the picture and the cut is pruned.
    EXPECT_TRUE(matches(draw("Jorvessa", restOn(1, 12.1, 0.6f)), [&](int x, int y) { return deckAt(1, x, y); }));

    // Back to deck A: deck B splits along the other diagonal.
    draw("Jorvessa", fading(1, 0.7f, 13.0, 0.6f));
    const Picture back = draw("Jorvessa", fading(1, 0.4f, 14.0, 0.6f));
    EXPECT_TRUE(matchesAwayFromEdges(back, model(fromB, 1, 0)));
}

TEST_F(TransitionBundlesTest, SmashCoversTheViewAtItsCutRepeatsForTheSameTimeAndEndsAfterTwoSeconds)
{
    auto sum = [](const Colour& p, const Colour& q) { return Colour{p[0] + q[0], p[1] + q[1], p[2] + q[2], 1}; };
    for (const std::string name : {"Mervantic", "Lumbrisk"}) {
        SCOPED_TRACE(name);
        restart();
        draw(name, restOn(0, 10.0, 0.5f));
        // The cut frame: the tiles of deck A lie exactly where the picture was, over deck B (or
        // added onto it).
        const Picture cut = draw(name, fading(0, 0.3f, 10.25, 0.5f));
        EXPECT_TRUE(matches(
            cut,
            [&](int x, int y) { return name == "Mervantic" ? deckAt(0, x, y) : sum(deckAt(0, x, y), deckAt(1, x, y)); },
            3));
        // The tiles' motion follows from the cut's render time alone.
        const Picture flying = draw(name, fading(0, 0.5f, 11.0, 0.5f));
        EXPECT_FALSE(matches(
            flying, [&](int x, int y) { return deckAt(1, x, y); }, 3));
        restart();
        drawSequence(name, {restOn(0, 10.0, 0.5f), fading(0, 0.3f, 10.25, 0.5f)});
        EXPECT_EQ(draw(name, fading(0, 0.5f, 11.0, 0.5f)).rgba, flying.rgba);
        // Gone after two seconds: deck B alone.
        EXPECT_TRUE(matches(
            draw(name, restOn(1, 12.3, 0.5f)), [&](int x, int y) { return deckAt(1, x, y); }, 3));
    }

    // The first frame of a slot starts no smash, whatever the channels.
    restart();
    EXPECT_TRUE(matches(
        draw("Lumbrisk", fading(0, 0.3f, 10.0, 0.0f)), [&](int x, int y) { return deckAt(1, x, y); }, 3));
}

TEST_F(TransitionBundlesTest, BeatSteppedPicturesMoveOneStepPerBeatAndSettleOnTheHeldDeck)
{
    const double h = kHeight, w = kWidth;
    struct Case {
        std::string name;
        float parameter;
        // The picture a quarter of the way through the first step, leading with deck A.
        Model quarter;
    };
    const std::vector<Case> cases = {
        // Up at speed 1: deck A moved up by a quarter height, deck B entering below it.
        {"Holmarric", 1.0f,
         [&](double x, double y) -> std::optional<Shown> {
             if (y >= h / 4) return Shown{0, a(x, y - h / 4)};
             return Shown{1, b(x, y + h * 3 / 4)};
         }},
        // Left at speed 1: deck A moved left by a quarter width, deck B entering on the right.
        {"Istravon", 0.0f,
         [&](double x, double y) -> std::optional<Shown> {
             if (x < w * 3 / 4) return Shown{0, a(x + w / 4, y)};
             return Shown{1, b(x - w * 3 / 4, y)};
         }},
        // Deck A zoomed to twice its size about the centre, no fade yet.
        {"Kastrelle", 1.0f,
         [&](double x, double y) -> std::optional<Shown> {
             return Shown{0, a(w / 2 + (x - w / 2) / 2, h / 2 + (y - h / 2) / 2)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        EXPECT_TRUE(
            matches(draw(c.name, restOn(0, 10.0, c.parameter, 3.6f)), [&](int x, int y) { return deckAt(0, x, y); }));
        EXPECT_TRUE(matchesAwayFromEdges(draw(c.name, fading(0, 0.5f, 10.1, c.parameter, 4.25f)), c.quarter));
        // A negative beat position gives the same place in the cycle.
        EXPECT_TRUE(matchesAwayFromEdges(draw(c.name, fading(0, 0.5f, 10.2, c.parameter, -3.75f)), c.quarter));
        // The crossfader reaches deck B while deck A is still leaving: the motion runs on...
        EXPECT_FALSE(
            matches(draw(c.name, restOn(1, 10.3, c.parameter, 4.6f)), [&](int x, int y) { return deckAt(1, x, y); }));
        // ...until deck B's picture has come fully into place, then stays there.
        for (float beat : {5.05f, 5.5f, 6.3f})
            EXPECT_TRUE(matches(draw(c.name, restOn(1, 10.4, c.parameter, beat)), [&](int x, int y) {
                return deckAt(1, x, y);
            })) << beat;
    }

    // Before the first beat of a song the beat position is negative: the motion settles all the
    // same once deck B's picture is in place.
    restart();
    drawSequence("Holmarric",
                 {restOn(0, 10.0, 1.0f, -6.0f), fading(0, 0.5f, 10.1, 1.0f, -5.75f), restOn(1, 10.2, 1.0f, -5.4f)});
    for (float beat : {-4.95f, -4.5f, -3.2f})
        EXPECT_TRUE(matches(draw("Holmarric", restOn(1, 10.3, 1.0f, beat)), [&](int x, int y) {
            return deckAt(1, x, y);
        })) << beat;

    // At speed 0.5 a quarter step takes half a beat.
    restart();
    draw("Holmarric", restOn(0, 10.0, 0.6f, 1.0f));
    EXPECT_TRUE(matchesAwayFromEdges(draw("Holmarric", fading(0, 0.5f, 10.1, 0.6f, 8.5f)), cases[0].quarter));

    // Kastrelle three quarters through a step: deck A four times its size at half strength over B.
    restart();
    draw("Kastrelle", restOn(0, 10.0, 1.0f, 0.0f));
    EXPECT_TRUE(matchesAwayFromEdges(draw("Kastrelle", fading(0, 0.5f, 10.1, 1.0f, 2.75f)),
                                     [&](double x, double y) -> std::optional<Shown> {
                                         const Colour zoomed = a(w / 2 + (x - w / 2) / 4, h / 2 + (y - h / 2) / 4);
                                         Colour out = scaled(zoomed, 0.5);
                                         for (int k = 0; k < 3; ++k)
                                             out[k] += 0.5 * b(x, y)[k];
                                         return Shown{0, out};
                                     }));
}

TEST_F(TransitionBundlesTest, WithoutABeatTheBeatTransitionsShowTheCutDeckFlat)
{
    for (const std::string name : {"Holmarric", "Istravon", "Kastrelle", "Varquenne"}) {
        restart();
        EXPECT_TRUE(matches(draw(name, fading(0, 0.5f, 10.0, 0.0f, std::nullopt)), [&](int x, int y) {
            return deckAt(1, x, y);
        })) << name;
    }
}

TEST_F(TransitionBundlesTest, ArvendisShowsAShareOfDeckBCellsThatIsReshuffledOnEachBeat)
{
    // Which cells of the n x n grid show deck B; fails for a cell that shows neither deck.
    auto cellsOfB = [&](const Picture& picture, int n) {
        std::set<int> cells;
        const int cw = kWidth / n, ch = kHeight / n;
        for (int cell = 0; cell < n * n; ++cell) {
            const int x0 = (cell % n) * cw, y0 = (cell / n) * ch;
            bool isA = true, isB = true;
            for (int y = y0; y < y0 + ch; ++y)
                for (int x = x0; x < x0 + cw; ++x) {
                    isA = isA && colourNear(picture.at(x, y), rgbaOf(deckAt(0, x, y)), 2);
                    isB = isB && colourNear(picture.at(x, y), rgbaOf(deckAt(1, x, y)), 2);
                }
            EXPECT_TRUE(isA || isB) << "cell " << cell;
            if (isB) cells.insert(cell);
        }
        return cells;
    };
    struct Case {
        float mix, parameter;
        int n;
        size_t cellsOfB;
    };
    for (const Case& c : std::vector<Case>{{0.5f, 1.0f, 8, 29},       // (64 + 2) x 0.45 = 29.7
                                           {0.05f, 1.0f, 8, 0},       // the edge itself: the grid, no B
                                           {0.5f, 0.0f, 2, 2},        // 6 x 0.45 = 2.7
                                           {0.8f, 1.0f / 3, 4, 13}})  // 18 x 0.75 = 13.5
        EXPECT_EQ(cellsOfB(draw("Arvendis", fading(0, c.mix, 10, c.parameter, 1.2f)), c.n).size(), c.cellsOfB)
            << c.mix << " " << c.n;
    EXPECT_TRUE(
        matches(draw("Arvendis", fading(0, 0.04f, 10, 1.0f, 1.2f)), [&](int x, int y) { return deckAt(0, x, y); }));
    EXPECT_TRUE(
        matches(draw("Arvendis", fading(0, 0.96f, 10, 1.0f, 1.2f)), [&](int x, int y) { return deckAt(1, x, y); }));

    // Within a beat the pattern only grows with the mix; the next whole beat reshuffles it.
    const std::set<int> first = cellsOfB(draw("Arvendis", fading(0, 0.4f, 10, 1.0f, 3.1f)), 8);
    const std::set<int> grown = cellsOfB(draw("Arvendis", fading(0, 0.5f, 10, 1.0f, 3.9f)), 8);
    EXPECT_EQ(grown.size(), 29u);
    EXPECT_TRUE(std::includes(grown.begin(), grown.end(), first.begin(), first.end()));
    const std::set<int> next = cellsOfB(draw("Arvendis", fading(0, 0.5f, 10, 1.0f, 4.0f)), 8);
    EXPECT_EQ(next.size(), 29u);
    EXPECT_NE(next, grown);
}

TEST_F(TransitionBundlesTest, VarquenneTurnsOnTheBeatAndBacksAwayTowardTheMiddle)
{
    const double eye = std::sqrt(3.0);  // 1 / tan 30
    // A face seen square at the distance: the deck inside its projected square, the cleared
    // background above it (below hangs the reflection).
    auto squareFace = [&](int d, double distance) {
        const double s = eye / (eye + distance);
        return [&, d, s](double x, double y) -> std::optional<Shown> {
            const double u = x / (kWidth / 2.0) - 1, v = y / (kHeight / 2.0) - 1;
            if (std::abs(u) < s && std::abs(v) < s)
                return Shown{0, deck(d, (u / s + 1) / 2 * kWidth, (v / s + 1) / 2 * kHeight)};
            if (v > s) return Shown{1, Colour{0, 0, 0, 0}};
            return std::nullopt;
        };
    };
    draw("Varquenne", restOn(0, 10.0, 0.0f, 0.25f));
    // Under way at mix 0.5, in the still first half of beat 0: deck A's face, 0.8 units back.
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.5f, 10.1, 0.0f, 0.25f)), squareFace(0, 0.8)));
    // Beat 1 has turned it a quarter: deck B's face in front.
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.5f, 10.2, 0.0f, 1.25f)), squareFace(1, 0.8)));
    // At parameter 0.5 and above the cube holds for a beat and turns over the next: square on
    // deck B in beat 2, on deck A again in beat 4.
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.5f, 10.3, 0.5f, 2.25f)), squareFace(1, 0.8)));
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.5f, 10.4, 0.5f, 4.25f)), squareFace(0, 0.8)));
    // Negative beats follow the same pattern; at mix 0.1 the cube is 0.8 x smoothstep away.
    const double t = 0.1 / 0.34, near = 0.8 * t * t * (3 - 2 * t);
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.1f, 10.5, 0.0f, -3.75f)), squareFace(0, near)));
    EXPECT_TRUE(matchesAwayFromEdges(draw("Varquenne", fading(0, 0.1f, 10.6, 0.0f, -2.75f)), squareFace(1, near)));

    // The crossfader reaches deck B: the cube settles on deck B's face once the beat angle
    // reaches 90 degrees, square and full size, and stays there through later beats.
    EXPECT_FALSE(
        matches(draw("Varquenne", restOn(1, 10.7, 0.0f, 0.25f)), [&](int x, int y) { return deckAt(1, x, y); }));
    for (float beat : {1.1f, 2.2f, 2.9f})
        EXPECT_TRUE(matches(draw("Varquenne", restOn(1, 10.8, 0.0f, beat)), [&](int x, int y) {
            return deckAt(1, x, y);
        })) << beat;
}

TEST_F(TransitionBundlesTest, QueuedCopiesAreFreedWithTheirItemsAndTheSlot)
{
    // Counts the live texture names among the first few hundred.
    auto liveTextures = [] {
        int count = 0;
        for (GLuint name = 1; name < 400; ++name)
            count += glIsTexture(name) ? 1 : 0;
        return count;
    };
    for (const std::string name : {"Gorvantle", "Hestrade", "Fennisk"}) {
        SCOPED_TRACE(name);
        controller.deleteTransitionUnits();
        const int before = liveTextures();
        restart();
        // Cuts every 0.3 s: up to four copies alive, pruned as they age.
        double time = 10;
        for (int round = 0; round < 3; ++round) {
            for (int cut = 0; cut < 6; ++cut, time += 0.3)
                draw(name, cut % 2 ? fading(0, 0.5f, time) : restOn(1, time));
            // Another transition takes the slot and back: the slot ends and starts again.
            draw("Gorvantle" == name ? "Hestrade" : "Gorvantle", restOn(0, time));
        }
        draw(name, restOn(0, time + 5));  // everything pruned
        controller.deleteTransitionUnits();
        EXPECT_EQ(liveTextures(), before);
    }
    restart();
}

}  // namespace
}  // namespace prasket::test
