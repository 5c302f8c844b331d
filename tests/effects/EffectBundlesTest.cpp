// The colour, time and beat, cube, shine, inset, audio-spectrum and random-crop bundles, loaded
// through the plug-in loader and drawn by the unit controllers as the stages drive them. Render
// time, mix, beat and spectrum come through the host's own render data; pixels are compared with
// values worked out here from each effect's geometry or formula.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "BundleHostFixture.h"
#include "render/EffectUnitsController.h"
#include "render/InternalRenderData.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"
#include "render/TransitionUnitController.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using Spectrum = std::array<float, 8>;

// What the host knows of the frame besides the parameters.
struct Frame {
    double time = 10.0;
    float beat = 0;
    std::optional<Spectrum> spectrum = std::nullopt;  // deck A's bands; none: the host has no spectrum
    double mix = 0;
    uint32_t slot = 0;
};

Spectrum uniformSpectrum(float level)
{
    Spectrum s;
    s.fill(level);
    return s;
}

Colour scaled(const Colour& c, double k)
{
    return {c[0] * k, c[1] * k, c[2] * k, c[3]};
}

const Colour kBlack{0, 0, 0, 1};

class EffectBundlesTest : public BundleHostTest {
protected:
    void TearDown() override
    {
        effects.reset();
        transitions.reset();
        for (GLuint name : depthBuffers)
            glDeleteRenderbuffers(1, &name);
        target.reset();  // while the context is still current
        BundleHostTest::TearDown();
    }

    // A target of the picture's size, bound with the state the host gives a unit: the pixel
    // view, depth test less-or-equal, and a depth buffer when asked for.
    RectFramebuffer& bindTarget(const Picture& picture, bool depthBuffer)
    {
        target = std::make_unique<RectFramebuffer>(picture.width, picture.height);
        target->bind();
        if (depthBuffer) {
            GLuint depth = 0;
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, picture.width, picture.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            depthBuffers.push_back(depth);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClearDepth(1);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        return *target;
    }

    void fillRenderData(InternalRenderData& data, const Picture& picture, std::array<double, 2> parameters,
                        const Frame& frame, const Picture* second)
    {
        attributes.transitionAttributes()->renderTime = frame.time;
        attributes.transitionAttributes()->mix = float(frame.mix);
        attributes.channelAttributes(0)->beat = frame.beat;
        attributes.channelAttributes(1)->beat = frame.beat;
        if (frame.spectrum) inputs.channelInputs(0)->_audioSpectrum = *frame.spectrum;
        data._slot = frame.slot;
        data._rect = {0, 0, float(picture.width), float(picture.height)};
        data._numParameters = 2;
        data._parameters[0] = parameters[0];
        data._parameters[1] = parameters[1];
        data._numTextures = second ? 2 : 1;
        data._texuteInfo[0] = upload(picture);
        if (second) data._texuteInfo[1] = upload(*second);
    }

    // Draws the effect over the picture (and a second texture when given) into a fresh target.
    RectFramebuffer& draw(const std::string& title, const Picture& picture, std::array<double, 2> parameters,
                          const Frame& frame = {}, const Picture* second = nullptr)
    {
        const PluginSize size{float(picture.width), float(picture.height)};
        if (!effects) {
            effects = std::make_unique<EffectUnitsController>();
            effects->setPluginGroup(loader.pluginGroupFX());
            effects->getShaderUnitsWithSize(&size, nullptr, nullptr);
        }
        InternalRenderData data(&attributes, frame.spectrum ? &inputs : nullptr);
        fillRenderData(data, picture, parameters, frame, second);
        bindTarget(picture, effects->requiresDepthBuffer(int32_t(tags.at(title))));
        effects->renderEffect(int32_t(tags.at(title)), &data);
        RectFramebuffer::unbind();
        return *target;
    }

    // Draws the transition from the first picture to the second at the frame's mix.
    RectFramebuffer& drawTransition(const std::string& title, const Picture& from, const Picture& to, double p0,
                                    const Frame& frame)
    {
        const PluginSize size{float(from.width), float(from.height)};
        if (!transitions) {
            transitions = std::make_unique<TransitionUnitController>();
            transitions->setPluginGroup(loader.pluginGroupTransitions());
            transitions->getTransitionUnitsWithSize(&size, nullptr, nullptr);
        }
        InternalRenderData data(&attributes, nullptr);
        fillRenderData(data, from, {p0, 0}, frame, &to);
        data._isEffectSlot = false;
        data._numParameters = 1;
        bindTarget(from, false);
        transitions->renderTransition(int32_t(tags.at(title)), &data);
        RectFramebuffer::unbind();
        return *target;
    }

    std::unique_ptr<EffectUnitsController> effects;
    std::unique_ptr<TransitionUnitController> transitions;
    std::unique_ptr<RectFramebuffer> target;
    std::vector<GLuint> depthBuffers;
    RenderAttributes attributes{2};
    SupportedInputs inputs{2};
};

// ---- what the formulas say, worked out independently of the bundles ----

double hermite(double edge0, double edge1, double x)
{
    if (edge1 <= edge0) return x < edge0 ? 0 : 1;  // a hard edge
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::array<double, 3> rgbToHSL(const Colour& c)
{
    const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const double l = (hi + lo) / 2;
    if (hi == lo) return {0, 0, l};
    const double d = hi - lo;
    const double s = l < 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
    double h = hi == c[0]   ? (c[1] - c[2]) / d + (c[1] < c[2] ? 6 : 0)
               : hi == c[1] ? (c[2] - c[0]) / d + 2
                            : (c[0] - c[1]) / d + 4;
    return {h / 6, s, l};
}

Colour hslToRGB(double h, double s, double l)
{
    // Each channel from the hue's distance on the colour wheel.
    auto channel = [&](double n) {
        const double k = std::fmod(n + h * 12, 12);
        const double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return {channel(0), channel(8), channel(4), 1};
}

// The ramp rows of the gradient image, read by ImageMagick (top row first, RGBA bytes).
std::vector<uint8_t> gradientImageBytes(int& width, int& height)
{
    const std::string path = std::string(PRASKET_BUILD_PLUGINS) + "/Ilvoreth.plugin/Contents/Resources/Gradients.png";
    FILE* pipe = popen(("convert '" + path + "' -depth 8 rgba:-").c_str(), "r");
    std::vector<uint8_t> bytes;
    if (!pipe) return bytes;
    uint8_t buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    pclose(pipe);
    width = 256;
    height = int(bytes.size() / (256 * 4));
    return bytes;
}

struct Probe {
    int x, y;
    Colour expected;
};

// The crop the random-crop units choose at the render time, from the C library's generator
// seeded with the time in milliseconds.
PluginRect cropAt(double time, float width, float height)
{
    std::srand(unsigned(int64_t(time * 1000)));
    const float w = width * float(std::rand() % 5 + 2) * 0.125f;
    const float h = height * float(std::rand() % 5 + 2) * 0.125f;
    const float x = float(std::rand() % 15) / 15.0f * (width - w);
    const float y = float(std::rand() % 15) / 15.0f * (height - h);
    return {x, y, w, h};
}

struct Row {
    std::string title;
    std::array<double, 2> parameters;
    Frame frame;
    std::function<std::vector<Probe>(const Picture&)> probes;
    bool secondPicture = false;        // the flat picture as texture 1 (the incoming one of a transition)
    std::optional<Frame> warmUp = {};  // a frame drawn first, for the units that take two to show
    bool transition = false;
};

TEST_F(EffectBundlesTest, EveryBundleDrawsWhatItsFormulaSays)
{
    const Picture picture = Picture::gradient(160, 120);
    const Picture flat(160, 120, [](int, int) { return RGBA{40, 200, 90, 255}; });
    int gw = 0, gh = 0;
    const std::vector<uint8_t> gradients = gradientImageBytes(gw, gh);
    ASSERT_EQ(gh, 8) << "ImageMagick could not read the gradient image";
    // The gradient row as the shader reads it: texture row 0 is the image's bottom row.
    auto lookUp = [&](int textureRow, double g) {
        const int row = gh - 1 - textureRow;
        const double x = std::clamp(g * 255, 0.0, 255.0);
        const int x0 = int(std::floor(x)), x1 = std::min(x0 + 1, gw - 1);
        Colour c{};
        for (int i = 0; i < 4; ++i)
            c[i] = (gradients[size_t((row * gw + x0) * 4 + i)] * (1 - (x - x0)) +
                    gradients[size_t((row * gw + x1) * 4 + i)] * (x - x0)) /
                   255;
        return c;
    };
    auto grey = [](const Colour& c) { return (c[0] + c[1] + c[2]) * 0.3333; };
    const std::vector<std::pair<int, int>> spots = {{3, 4}, {40, 100}, {80, 60}, {121, 17}, {155, 115}};
    auto each = [&](const std::function<Colour(int, int)>& f) {
        return [&spots, f](const Picture&) {
            std::vector<Probe> probes;
            for (auto [x, y] : spots)
                probes.push_back({x, y, f(x, y)});
            return probes;
        };
    };
    auto pellivar = [&](int scheme, double turn) {
        static constexpr double kHue[10][4] = {{0, .25, .75, .5},    {.25, .35, .55, .65}, {.25, .25, .55, .55},
                                               {.55, .25, .55, .25}, {.55, .55, .25, .25}, {.25, .55, .25, .55},
                                               {.35, .35, .45, .45}, {.45, .35, .45, .35}, {.45, .45, .35, .35},
                                               {.35, .45, .35, .45}};
        return each([&picture, scheme, turn](int x, int y) {
            Colour corner[4];
            for (int k = 0; k < 4; ++k)
                corner[k] = hslToRGB(std::fmod(turn + kHue[scheme][k], 1.0), 1, 0.5);
            const double nx = (x + 0.5) / 160, ny = (y + 0.5) / 120;
            Colour c{};
            for (int i = 0; i < 3; ++i)
                c[i] = (corner[0][i] * nx + corner[1][i] * (1 - nx)) * ny +
                       (corner[2][i] * nx + corner[3][i] * (1 - nx)) * (1 - ny);
            const auto hsl = rgbToHSL(c);
            return hslToRGB(hsl[0], hsl[1], rgbToHSL(picture.at(x, y))[2]);
        });
    };
    auto sabrevik = [&](double level, double softness) {
        return each([&, level, softness](int x, int y) {
            const double feather = softness * 0.1;
            const Colour k = picture.at(x, y), b = flat.at(x, y);
            const double luma = (k[0] + k[1] + k[2]) * (1 - 2 * feather) * 0.33333 + feather;
            const double m = hermite(level - feather, level + feather, luma);
            return Colour{b[0] + (k[0] - b[0]) * m, b[1] + (k[1] - b[1]) * m, b[2] + (k[2] - b[2]) * m, 1};
        });
    };
    // The 40 samples of the shine from the pixel back toward the light.
    auto dadoz = [&](double length, double height) {
        return each([&picture, length, height](int x, int y) {
            const double k = 160 / 640.0, e = 1 - length;
            const double scale = 2000 * k + (1 - e * e * e) * (40 * k - 2000 * k);
            const double cx = 80, cy = 120 * height;
            const double vx = x + 0.5 - cx, vy = y + 0.5 - cy;
            Colour sum{};
            for (int i = 0; i < 40; ++i) {
                const Colour s = picture.sample(cx + vx - i * vx / scale, cy + vy - i * vy / scale);
                for (int c = 0; c < 3; ++c)
                    sum[c] += s[c] / 40;
            }
            const Colour own = picture.at(x, y);
            return Colour{std::max(own[0], sum[0]), std::max(own[1], sum[1]), std::max(own[2], sum[2]), 1};
        });
    };
    // The front face of the cube, turned by 0 or 180 degrees, seen from its distance: a square of
    // the texture's centred square, half as wide as the projected unit.
    auto cube = [&](double distance, bool halfTurn) {
        return [&picture, distance, halfTurn](const Picture&) {
            const double eye = 1 / std::tan(M_PI / 6) + distance;  // the front face lies at z = 1
            const double half = 80 / (eye * std::tan(M_PI / 6));   // pixels per unit, across and up
            std::vector<Probe> probes;
            for (auto [px, py] : std::vector<std::pair<int, int>>{{80, 60}, {60, 45}, {100, 80}, {70, 85}}) {
                double fx = (px + 0.5 - 80) / half, fy = (py + 0.5 - 60) / half;
                if (halfTurn) fx = -fx, fy = -fy;
                probes.push_back({px, py, picture.sample(20 + (fx + 1) / 2 * 120, (fy + 1) / 2 * 120)});
            }
            probes.push_back({3, 60, kBlack});  // beside the cube: the cleared background
            return probes;
        };
    };
    // Panel i of n, shrunk by the share d toward its centre: the slice of the picture at a pixel.
    auto panel = [&](int n, int i, double d, int px, int py) {
        const double w = 160.0 / n, left = i * w, ix = 0.5 * d * w, iy = 0.5 * d * 120;
        const double u = (px + 0.5 - left - ix) / (w - 2 * ix), v = (py + 0.5 - iy) / (120 - 2 * iy);
        if (u < 0 || u > 1 || v < 0 || v > 1) return kBlack;
        return picture.sample(left + u * w, v * 120);
    };
    // The crop chosen at t0, seen dt later at its opacity, from the first picture alone (an effect,
    // mix 0) or from both weighted by the mix's Hermite step (the transition); black outside.
    auto crops = [&](double t0, double dt, double life, double mix) {
        return [&picture, &flat, t0, dt, life, mix](const Picture&) {
            const PluginRect c = cropAt(t0, 160, 120);
            const double o = hermite(0, 1, 2 * dt / (0.2 + 3.8 * life)), in = hermite(0, 1, mix);
            const int x = int(c.x + c.width / 2), y = int(c.y + c.height / 2);
            Colour inside{};
            for (size_t i = 0; i < 3; ++i)
                inside[i] = o * ((1 - in) * picture.at(x, y)[i] + in * flat.at(x, y)[i]);
            inside[3] = 1;
            const int ox = c.x > 2 ? 0 : 159, oy = c.y > 2 ? 0 : 119;
            return std::vector<Probe>{{x, y, inside}, {ox, oy, kBlack}};
        };
    };
    const Frame half{.spectrum = uniformSpectrum(0.5f)};
    // Quintarre's bands rise by 0.1 from 0: panel 0 shrinks to half, panel 7 fills its slice.
    Spectrum rising{};
    for (size_t i = 0; i < 8; ++i)
        rising[i] = 0.1f * float(i);
    const Frame risingFrame{.spectrum = rising};

    const std::vector<Row> rows = {
        {"Ilvoreth", {0, 0}, {}, each([&](int x, int y) { return lookUp(0, grey(picture.at(x, y))); })},
        {"Ilvoreth", {1, 0.5}, {}, each([&](int x, int y) {
             double g = grey(picture.at(x, y)) + 0.5;
             if (g > 1) g -= 1;
             return lookUp(7, g);
         })},
        {"Pellivar", {0, 0.4}, {}, pellivar(0, 0.4)},
        {"Pellivar", {1, 0.1}, {}, pellivar(9, 0.1)},
        {"Quandrel", {0.5, 0}, {}, each([&](int x, int y) { return picture.at(x, y); })},
        {"Quandrel", {0.25, 1}, {}, each([&](int x, int y) { return scaled(picture.at(x, y), 0.5); })},
        {"Quandrel", {1, 0.5}, {}, each([&](int x, int y) {
             const Colour c = picture.at(x, y);
             return Colour{std::min(1.0, 2 * c[0]), std::min(1.0, 2 * c[1]), c[2], 1};
         })},
        // 0.6 x 6 = 3.6 picks the nearest choice, green and blue.
        {"Quandrel", {1, 0.6}, {}, each([&](int x, int y) {
             const Colour c = picture.at(x, y);
             return Colour{c[0], std::min(1.0, 2 * c[1]), std::min(1.0, 2 * c[2]), 1};
         })},
        {"Sabrevik", {0.5, 0}, {}, sabrevik(0.5, 0), true},
        {"Sabrevik", {0.4, 1}, {}, sabrevik(0.4, 1), true},
        {"Esquiral", {0, 0.5}, {}, each([&](int x, int y) {
             return y % 2 == 0 ? Colour(scaled(picture.at(x, y), 0.5)) : picture.at(x, y);
         })},
        {"Jassamun", {0, 1}, {}, each([&](int x, int y) { return picture.at(x, y); })},
        {"Kelvadro", {0.675, 0}, {.beat = 3.2f}, each([&](int x, int y) {
             const Colour c = picture.at(x, y);
             return Colour{1 - c[0], 1 - c[1], 1 - c[2], c[3]};
         })},
        {"Kelvadro", {0.675, 0}, {.beat = 3.7f}, each([&](int x, int y) { return picture.at(x, y); })},
        {"Ustravel", {0.5, 0.5}, {}, cube(1, false)},
        {"Ustravel", {0.5, 1.0}, {}, cube(2, false)},
        {"Dadoz", {0.5, 0.5}, {}, dadoz(0.5, 0.5)},
        {"Dadoz", {1, 0}, {}, dadoz(1, 0)},
        {"Zadir", {0, 1}, {}, each([&](int x, int y) { return picture.at(x, y); })},
        {"Zadir",
         {0.25, 1},
         {},
         [&](const Picture&) {
             return std::vector<Probe>{{5, 5, picture.at(5, 5)},
                                       {15, 60, picture.sample((15.5 - 10) / 140 * 160, (60.5 - 7.5) / 105 * 120)},
                                       {80, 60, picture.sample((80.5 - 70) / 20 * 160, (60.5 - 52.5) / 15 * 120)}};
         }},
        {"Wembrisk", {1, 0}, {}, each([&](int x, int y) { return picture.at(x, y); })},
        {"Wembrisk", {1, 0}, half, each([&](int x, int y) {
             // The flat surface lifted by 0.5 toward the camera: the picture enlarged about its centre.
             const double shrink = 1 - 0.5 * std::tan(M_PI / 9);
             const double sx = ((x + 0.5) / 80 - 1) * shrink, sy = ((y + 0.5) / 60 - 1) * shrink;
             return picture.sample((sx + 1) * 80, (sy + 1) * 60);
         })},
        {"Farnquill",
         {0.5, 0},
         half,
         [&](const Picture&) {
             // Level 3.375: rows 0-2 lit, row 3 at the Hermite step of 0.375, rows 4-5 dark.
             return std::vector<Probe>{{30, 10, picture.at(30, 10)},
                                       {100, 50, picture.at(100, 50)},
                                       {30, 70, scaled(picture.at(30, 70), hermite(0, 1, 0.375))},
                                       {130, 110, kBlack}};
         }},
        {"Farnquill",
         {0.5, 1},
         half,
         [&](const Picture&) {
             // Gaps of 4 pixels: the frame and the lanes between cells stay black.
             return std::vector<Probe>{{2, 50, kBlack}, {54, 30, kBlack}, {30, 30, picture.at(30, 30)}};
         }},
        {"Orvelline",
         {0.5, 0.5},
         half,
         [&](const Picture&) {
             return std::vector<Probe>{{80, 60, {0, 1, 1, 1}}, {80, 20, picture.at(80, 20)}};
         }},
        {"Orvelline",
         {0.25, 1},
         half,
         [&](const Picture&) {
             // The curve at a quarter plus 0.5 x 0.25 of the height: y = 45, white.
             return std::vector<Probe>{{40, 45, {1, 1, 1, 1}}, {40, 90, picture.at(40, 90)}};
         }},
        {"Quintarre",
         {0.5, 0.5},
         risingFrame,
         [&](const Picture&) {
             // Panel 0 shrinks by half toward its centre; panel 7 fills its slice.
             return std::vector<Probe>{
                 {2, 60, kBlack}, {10, 60, panel(8, 0, 0.5, 10, 60)}, {150, 3, picture.at(150, 3)}};
         }},
        {"Quintarre",
         {0, 0},
         risingFrame,
         [&](const Picture&) {
             // Gain 0.25 and no threshold: panel 0 is a tenth of its slice.
             return std::vector<Probe>{{8, 60, kBlack}, {10, 60, panel(8, 0, 0.9, 10, 60)}};
         }},
        {"Rembavel",
         {0.5, 0},
         risingFrame,
         [&](const Picture&) {
             // Sections 0-2, 3-4, 5-7: means 0.1, 0.35 and 0.6, lifted by the gain 1.125.
             return std::vector<Probe>{{1, 60, kBlack},
                                       {26, 60, panel(3, 0, 1 - 1.125 * 0.1, 26, 60)},
                                       {80, 60, panel(3, 1, 1 - 1.125 * 0.35, 80, 60)},
                                       {140, 50, panel(3, 2, 1 - 1.125 * 0.6, 140, 50)}};
         }},
        {"Rembavel",
         {1, 0},
         risingFrame,
         [&](const Picture&) {
             return std::vector<Probe>{
                 {150, 2, picture.at(150, 2)}, {2, 2, kBlack}, {30, 70, panel(3, 0, 0.8, 30, 70)}};
         }},
        {"Hovendra",
         {0.5, 0},
         half,
         [&](const Picture&) {
             // The curve at 1.125 x 120 x 0.5 = 67.5.
             return std::vector<Probe>{{80, 30, picture.at(80, 30)}, {80, 66, picture.at(80, 66)}, {80, 90, kBlack}};
         }},
        {"Hovendra",
         {0.5, 0.5},
         half,
         [&](const Picture&) {
             return std::vector<Probe>{{80, 110, picture.at(80, 110)}};
         }},
        {"Pastrovel", {0.5, 0}, {.time = 6.3}, crops(6.0, 0.3, 0.5, 0), false, Frame{.time = 6.0}},
        {"Pastrovel", {0, 0}, {.time = 6.05}, crops(6.0, 0.05, 0, 0), false, Frame{.time = 6.0}},
        {"Morquell", {0.25, 0}, {.mix = 0}, each([&](int x, int y) { return picture.at(x, y); }), true, {}, true},
        {"Morquell", {0.25, 0}, {.mix = 1}, each([&](int x, int y) { return flat.at(x, y); }), true, {}, true},
        {"Morquell",
         {0.25, 0},
         {.time = 8.4, .mix = 0.25},
         crops(8.0, 0.4, 0.25, 0.25),
         true,
         Frame{.time = 8.0, .mix = 0.25},
         true},
    };

    // Every effect bundle of the build that this table covers, and no row for one that is not.
    for (const char* title :
         {"Ilvoreth", "Pellivar", "Quandrel", "Sabrevik", "Esquiral", "Jassamun", "Kelvadro", "Ustravel", "Dadoz",
          "Zadir", "Wembrisk", "Farnquill", "Orvelline", "Quintarre", "Rembavel", "Hovendra", "Pastrovel", "Morquell"})
        ASSERT_TRUE(tags.count(title)) << title;

    for (const Row& row : rows) {
        // Each row begins its slot afresh, as a newly chosen unit does.
        effects.reset();
        transitions.reset();
        auto render = [&](const Frame& frame) -> RectFramebuffer& {
            if (row.transition) return drawTransition(row.title, picture, flat, row.parameters[0], frame);
            return draw(row.title, picture, row.parameters, frame, row.secondPicture ? &flat : nullptr);
        };
        if (row.warmUp) render(*row.warmUp);
        RectFramebuffer& result = render(row.frame);
        for (const Probe& probe : row.probes(picture)) {
            RGBA actual = result.pixel(probe.x, probe.y);
            RGBA expected = toRGBA(probe.expected);
            actual[3] = expected[3] = 255;  // the background's alpha is the host's own
            EXPECT_TRUE(colourNear(actual, expected, 2)) << row.title << " (" << row.parameters[0] << ", "
                                                         << row.parameters[1] << ") at " << probe.x << "," << probe.y;
        }
    }
}

TEST_F(EffectBundlesTest, ClassesAnswerTheirParametersAndQueries)
{
    struct Case {
        std::string title;
        uint32_t sdk, parameters;
        double default0, default1;
        std::vector<uint32_t> yes, no;  // codes answered YES and NO; every other code is unknown
    };
    const uint32_t cont = kQueryContinuous, dpth = kQueryDepthBuffer, mnpl = kQueryManipulatesView,
                   blnd = kQueryUnblendedFrames, audi = FourCharCode("audi"), cmpc = FourCharCode("cmpc");
    const std::vector<Case> cases = {
        {"Ilvoreth", 0x100, 2, 0, 0, {}, {cont, dpth, mnpl}},
        {"Pellivar", 0x100, 2, 0, 0.4, {}, {cont, dpth, mnpl}},
        {"Quandrel", 0x120, 2, 0.5, 0, {}, {audi, cont, dpth, mnpl}},
        {"Sabrevik", 0x120, 2, 0, 0.25, {cmpc}, {cont, dpth, mnpl}},
        {"Esquiral", 0x100, 2, 0, 0.5, {}, {cont, dpth, mnpl}},
        {"Jassamun", 0x100, 2, 0, 1, {blnd}, {cont, dpth, mnpl}},
        {"Kelvadro", 0x110, 1, 0.675, 0, {}, {cont, dpth, mnpl}},
        {"Ustravel", 0x100, 2, 0.5, 0.5, {dpth, mnpl}, {cont}},
        {"Dadoz", 0x100, 2, 0.5, 0.5, {}, {cont, dpth, mnpl}},
        {"Zadir", 0x100, 2, 0, 0, {}, {cont, dpth, mnpl}},
        {"Wembrisk", 0x100, 2, 0.5, 0, {dpth, mnpl, audi}, {cont}},
        {"Farnquill", 0x100, 2, 0.5, 0.5, {audi}, {cont, dpth, mnpl}},
        {"Orvelline", 0x100, 2, 0.5, 0.5, {audi}, {cont, dpth, mnpl}},
        {"Quintarre", 0x100, 2, 0.5, 0.5, {audi}, {cont, dpth, mnpl}},
        {"Rembavel", 0x100, 2, 0.5, 0.5, {audi}, {cont, dpth, mnpl}},
        {"Hovendra", 0x100, 2, 0.5, 0, {mnpl, audi}, {cont, dpth}},
        {"Pastrovel", 0x100, 1, 0.25, 0, {}, {cont, dpth, mnpl}},
        {"Morquell", 0x100, 1, 0.25, 0, {}, {cont, dpth, mnpl}},
    };
    const PluginSize size{64, 64};
    effects = std::make_unique<EffectUnitsController>();
    effects->setPluginGroup(loader.pluginGroupFX());
    effects->getShaderUnitsWithSize(&size, nullptr, nullptr);
    transitions = std::make_unique<TransitionUnitController>();
    transitions->setPluginGroup(loader.pluginGroupTransitions());
    transitions->getTransitionUnitsWithSize(&size, nullptr, nullptr);
    for (const Case& c : cases) {
        const bool isTransition = c.title == "Morquell";
        const PluginClass* pluginClass = pluginClasses.at(c.title);
        ASSERT_NE(pluginClass, nullptr) << c.title;
        EXPECT_EQ(pluginClass->SDKVersion(), c.sdk) << c.title;
        EXPECT_EQ(pluginClass->numParameters(), c.parameters) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(0), c.default0) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(1), c.default1) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(5), 0.0) << c.title;
        PrasketPlugin* unit = isTransition ? transitions->transitionUnit(int32_t(tags.at(c.title)))
                                           : effects->effectUnit(int32_t(tags.at(c.title)));
        ASSERT_NE(unit, nullptr) << c.title;
        EXPECT_EQ(unit->asTransitionPlugin() != nullptr, isTransition) << c.title;
        EXPECT_EQ(unit->asEffectPlugin() != nullptr, !isTransition) << c.title;
        for (uint32_t code : {cont, dpth, mnpl, blnd, audi, cmpc, FourCharCode("xyzw")}) {
            const bool yes = std::find(c.yes.begin(), c.yes.end(), code) != c.yes.end();
            const bool no = std::find(c.no.begin(), c.no.end(), code) != c.no.end();
            EXPECT_EQ(unit->respondsToQuery(code), yes || no) << c.title << " " << std::hex << code;
            EXPECT_EQ(unit->queryObject(code).isNil(), !(yes || no)) << c.title << " " << std::hex << code;
            EXPECT_EQ(unit->queryObject(code).boolValue(), yes) << c.title << " " << std::hex << code;
        }
    }
}

TEST_F(EffectBundlesTest, LevelAndKeyShowTheirValueTexts)
{
    auto value = [](int32_t code, double v) { return PluginObject::numberDictionary({{double(uint32_t(code)), v}}); };
    struct Case {
        std::string title;
        int32_t code;
        double value;
        std::optional<std::string> title_, text;
    };
    const std::vector<Case> cases = {
        {"Quandrel", kParameterCode1, 0.5, "Level", "+0.0%"},
        {"Quandrel", kParameterCode1, 0.0, "Level", "-100.0%"},
        {"Quandrel", kParameterCode2, 0.08, "Chan.", "R"},
        {"Quandrel", kParameterCode2, 0.5, "Chan.", "RG"},
        {"Quandrel", kParameterCode2, 1.0, "Chan.", "RGB"},
        // The nearest of the seven choices, not the one below.
        {"Quandrel", kParameterCode2, 0.15, "Chan.", "G"},
        {"Quandrel", kParameterCode2, 0.6, "Chan.", "GB"},
        {"Quandrel", kParameterCode2, 0.95, "Chan.", "RGB"},
        {"Sabrevik", kParameterCode1, 0.333, "Level", "33%"},
        {"Sabrevik", kParameterCode2, 0.25, "Soft.", "5.0%"},
        {"Sabrevik", int32_t(FourCharCode("prm3")), 0.5, {}, {}},
    };
    for (const Case& c : cases) {
        const PluginClass* pluginClass = pluginClasses.at(c.title);
        ASSERT_TRUE(pluginClass && pluginClass->conformsToHumanReadableValuePlugin) << c.title;
        EXPECT_EQ(pluginClass->humanReadableTitleFor(c.code, {}), c.title_) << c.title;
        EXPECT_EQ(pluginClass->humanReadableValueFor(c.code, value(c.code, c.value)), c.text) << c.title << c.value;
    }
    // No value under the code: no text.
    const PluginClass* quandrel = pluginClasses.at("Quandrel");
    EXPECT_EQ(quandrel->humanReadableValueFor(kParameterCode1, value(kParameterCode2, 0.5)), std::nullopt);
    EXPECT_FALSE(pluginClasses.at("Pellivar")->conformsToHumanReadableValuePlugin);
}

TEST_F(EffectBundlesTest, HeldFramesFadeOverTheirPeriodPerSlot)
{
    const Picture a(64, 48, [](int, int) { return RGBA{200, 100, 50, 255}; });
    const Picture b(64, 48, [](int, int) { return RGBA{20, 220, 160, 255}; });
    const Picture c(64, 48, [](int, int) { return RGBA{255, 255, 255, 255}; });
    auto expect = [&](RectFramebuffer& result, const Picture& held, double alpha, const char* when) {
        RGBA actual = result.pixel(30, 20), expected = toRGBA(scaled(held.at(0, 0), alpha));
        actual[3] = expected[3] = 255;
        EXPECT_TRUE(colourNear(actual, expected, 2)) << when;
    };
    // Period 0.5 s, full brightness for the first half, then a quarter cosine.
    const std::array<double, 2> p{0.5, 0.5};
    // The first frame at 1.0 s takes the period that began at 0.5 s: already half faded.
    expect(draw("Jassamun", a, p, {.time = 1.0}), a, std::cos(M_PI / 4), "first frame");
    expect(draw("Jassamun", b, p, {.time = 1.1}), b, 1.0, "next period");
    // Slot 1 holds its own frame; slot 0 keeps showing b while the live picture is c.
    expect(draw("Jassamun", a, p, {.time = 1.15, .slot = 1}), a, 1.0, "slot 1");
    expect(draw("Jassamun", c, p, {.time = 1.4}), b, std::cos(0.15 / 0.5 * M_PI / 2), "fading");
    expect(draw("Jassamun", c, p, {.time = 1.45, .slot = 1}), a, std::cos(0.05 / 0.5 * M_PI / 2), "slot 1 fading");
    // Fallen behind by more than a period: a fresh frame from now.
    expect(draw("Jassamun", c, p, {.time = 5.0}), c, 1.0, "after a pause");
}

// Whether row y lies under one of the four rolling bars of the television effect at time t.
bool underBar(int y, double t, double width, double height)
{
    const double bar = width * 0.08, spacing = (bar + height) / 3.5;
    double top = -bar + spacing * std::fmod(t, 3.0) / 3;
    for (int i = 0; i < 4; ++i, top += spacing)
        if (y + 0.5 >= top && y + 0.5 < top + bar) return true;
    return false;
}

TEST_F(EffectBundlesTest, TelevisionRowsAreShiftedRolledAndBarred)
{
    // Red says the source column, green the source row.
    const Picture ramp(160, 120, [](int x, int y) { return RGBA{uint8_t(x * 255 / 159), uint8_t(y * 2), 0, 255}; });
    std::srand(17);
    struct Step {
        double time;
        int roll;  // rows the picture has rolled down by
    };
    // Full distortion rolls by two heights a second; a jump of more than 2 s counts as 1/60 s.
    for (const Step step : {Step{10, 4}, Step{10.25, 64}, Step{20, 68}}) {
        RectFramebuffer& result = draw("Esquiral", ramp, {1.0, 0.0}, {.time = step.time});
        for (int y = 2; y < 118; y += 7) {
            if (underBar(y, step.time, 160, 120)) {
                // Half opaque black over the picture.
                EXPECT_NEAR(result.pixel(5, y)[1], ((y - step.roll + 120) % 120), 2) << step.time << " " << y;
                continue;
            }
            int shift = 999;
            for (int x = 0; x < 160; x += 13) {
                const RGBA pixel = result.pixel(x, y);
                EXPECT_NEAR(pixel[1], ((y - step.roll + 120) % 120) * 2, 2) << step.time << " row " << y;
                // The row moves as one, by at most a quarter of the width either way, wrapping.
                int moved = (int(std::lround(pixel[0] * 159 / 255.0)) - x + 160) % 160;
                if (moved > 80) moved -= 160;
                EXPECT_LE(std::abs(moved), 41) << step.time << " row " << y;
                if (shift == 999) shift = moved;
                EXPECT_NEAR(moved, shift, 1.5) << step.time << " row " << y << " x " << x;
            }
        }
    }
}

TEST_F(EffectBundlesTest, CubeTurnsWithTheRenderTimeAndStandsStillAfterJumps)
{
    const Picture picture = Picture::gradient(160, 120);
    auto front = [&](RectFramebuffer& result, bool halfTurn, const char* when) {
        const double half = 80 / ((1 / std::tan(M_PI / 6) + 1) * std::tan(M_PI / 6));
        for (auto [px, py] : std::vector<std::pair<int, int>>{{60, 45}, {100, 80}}) {
            double fx = (px + 0.5 - 80) / half, fy = (py + 0.5 - 60) / half;
            if (halfTurn) fx = -fx, fy = -fy;
            EXPECT_TRUE(colourNear(result.pixel(px, py),
                                   toRGBA(picture.sample(20 + (fx + 1) / 2 * 120, (fy + 1) / 2 * 120)), 2))
                << when << " " << px << "," << py;
        }
    };
    // 90 degrees a second; the first frame after the slot begins does not move.
    front(draw("Ustravel", picture, {1.0, 0.5}, {.time = 1}), false, "first frame");
    draw("Ustravel", picture, {1.0, 0.5}, {.time = 2});
    // Half a turn about x then about y is half a turn in the picture's plane.
    front(draw("Ustravel", picture, {1.0, 0.5}, {.time = 3}), true, "half a turn");
    front(draw("Ustravel", picture, {1.0, 0.5}, {.time = 9}), true, "after a jump");
    front(draw("Ustravel", picture, {1.0, 0.5}, {.time = 8}), true, "time going back");
}

TEST_F(EffectBundlesTest, BeatDivisionsInvertEveryOtherPart)
{
    const Picture picture = Picture::gradient(64, 48);
    struct Case {
        double value;
        float beat;
        bool inverted;
    };
    // 8, 4, 2 and 1 divisions per beat, and off at 1.
    const std::vector<Case> cases = {{0.1, 3.05f, true}, {0.1, 3.15f, false}, {0.3, 3.30f, false},
                                     {0.3, 3.55f, true}, {0.6, 3.45f, true},  {0.6, 3.52f, false},
                                     {0.9, 4.90f, true}, {0.9, 5.10f, false}, {1.0, 4.20f, false}};
    for (const Case& c : cases) {
        RectFramebuffer& result = draw("Kelvadro", picture, {c.value, 0}, {.beat = c.beat});
        const Colour source = picture.at(10, 10);
        const Colour expected = c.inverted ? Colour{1 - source[0], 1 - source[1], 1 - source[2], 1} : source;
        EXPECT_TRUE(colourNear(result.pixel(10, 10), toRGBA(expected), 2)) << c.value << " beat " << c.beat;
    }
}

TEST_F(EffectBundlesTest, SpectrumPeaksFallPerSlot)
{
    const Picture picture = Picture::gradient(160, 120);
    auto panelZeroEdge = [&](RectFramebuffer& result) {
        // The first lit column of panel 0 on the middle row.
        for (int x = 0; x < 10; ++x)
            if (result.pixel(x, 60)[0] + result.pixel(x, 60)[1] + result.pixel(x, 60)[2] > 0) return x;
        return 10;
    };
    // Gain 1.125, no threshold: a peak of 0.8 fills 90% of the slice.
    draw("Quintarre", picture, {0.5, 0}, {.time = 10, .spectrum = uniformSpectrum(0.8f)});
    // Slot 1 draws deck B, silent: its own peaks stay low and its panel is a tenth of the slice.
    EXPECT_EQ(panelZeroEdge(draw("Quintarre", picture, {0.5, 0}, {.time = 10.05, .spectrum = Spectrum{}, .slot = 1})),
              9);
    // Slot 0 a tenth of a second later with silence: its peak has fallen by 0.15 only, to 0.65;
    // the panel is inset by 0.5 x (1 - 1.125 x 0.65) of its 20 pixels.
    EXPECT_EQ(panelZeroEdge(draw("Quintarre", picture, {0.5, 0}, {.time = 10.1, .spectrum = Spectrum{}})),
              int(std::ceil(0.5 * (1 - 1.125 * 0.65) * 20 - 0.5)));
    // A render time going back lowers the peak by the most a frame can, 0.75: nothing left.
    EXPECT_EQ(panelZeroEdge(draw("Quintarre", picture, {0.5, 0}, {.time = 9, .spectrum = Spectrum{}})), 9);
}

TEST_F(EffectBundlesTest, SurfaceLaysTheLowBandsInItsDirection)
{
    const Picture picture = Picture::gradient(160, 120);
    // Only the lowest band sounds: the surface is lifted at the low end and flat at the high end.
    Spectrum lowOnly{};
    lowOnly[0] = 1;
    struct Case {
        double direction;
        std::pair<int, int> lifted, flat;  // pixels at the low end and at the high end
    };
    const std::vector<Case> cases = {
        {0.0, {1, 60}, {158, 60}}, {0.3, {80, 118}, {80, 1}}, {0.6, {158, 60}, {1, 60}}, {0.9, {80, 1}, {80, 118}}};
    for (const Case& c : cases) {
        effects.reset();
        RectFramebuffer& result = draw("Wembrisk", picture, {1.0, c.direction}, {.spectrum = lowOnly});
        auto [fx, fy] = c.flat;
        auto [lx, ly] = c.lifted;
        EXPECT_TRUE(colourNear(result.pixel(fx, fy), toRGBA(picture.at(fx, fy)), 2)) << c.direction;
        // Lifted toward the viewer, the edge shows a part of the picture further in.
        EXPECT_FALSE(colourNear(result.pixel(lx, ly), toRGBA(picture.at(lx, ly)), 10)) << c.direction;
    }
}

TEST_F(EffectBundlesTest, WithoutASpectrumThePictureShows)
{
    const Picture picture = Picture::gradient(64, 48);
    for (const char* title : {"Wembrisk", "Farnquill", "Orvelline", "Quintarre", "Rembavel", "Hovendra"}) {
        RectFramebuffer& result = draw(title, picture, {1, 1});
        for (auto [x, y] : {std::pair{3, 3}, {32, 24}, {60, 40}})
            EXPECT_TRUE(colourNear(result.pixel(x, y), toRGBA(picture.at(x, y)), 1)) << title << " " << x << "," << y;
    }
}

TEST_F(EffectBundlesTest, RandomCropsFadeInAtTheirSeededPlaces)
{
    const Picture picture = Picture::gradient(160, 120);
    struct Case {
        double life, t0, t1;
    };
    for (const Case c : {Case{0.25, 5.0, 5.2}, Case{1.0, 7.0, 7.5}}) {
        effects.reset();
        // The first frame chooses the crop, still invisible; the next shows it fading in.
        draw("Pastrovel", picture, {c.life, 0}, {.time = c.t0});
        RectFramebuffer& result = draw("Pastrovel", picture, {c.life, 0}, {.time = c.t1});
        const PluginRect crop = cropAt(c.t0, 160, 120);
        const double duration = 0.2 + 3.8 * c.life;
        const double opacity = hermite(0, 1, 2 * (c.t1 - c.t0) / duration);
        const int cx = int(crop.x + crop.width / 2), cy = int(crop.y + crop.height / 2);
        RGBA inside = result.pixel(cx, cy), expected = toRGBA(scaled(picture.at(cx, cy), opacity));
        inside[3] = expected[3] = 255;
        EXPECT_TRUE(colourNear(inside, expected, 2)) << c.life;
        // Outside the crop the cleared background.
        const int ox = crop.x > 2 ? 0 : 159, oy = crop.y > 2 ? 0 : 119;
        RGBA outside = result.pixel(ox, oy);
        outside[3] = 255;
        EXPECT_TRUE(colourNear(outside, {0, 0, 0, 255}, 1)) << c.life;
    }
}

TEST_F(EffectBundlesTest, RandomCropTransitionCrossFadesTheCrops)
{
    const Picture from = Picture::gradient(160, 120);
    const Picture to(160, 120, [](int x, int y) { return RGBA{uint8_t(255 - x), 40, uint8_t(y * 2), 255}; });
    // At the ends the whole picture of that end.
    RectFramebuffer& start = drawTransition("Morquell", from, to, 0.25, {.time = 3.0, .mix = 0});
    EXPECT_TRUE(colourNear(start.pixel(50, 50), toRGBA(from.at(50, 50)), 1));
    RectFramebuffer& end = drawTransition("Morquell", from, to, 0.25, {.time = 3.1, .mix = 1});
    EXPECT_TRUE(colourNear(end.pixel(50, 50), toRGBA(to.at(50, 50)), 1));
    // Halfway: each crop twice, once from each picture at half weight, added.
    drawTransition("Morquell", from, to, 0.25, {.time = 4.0, .mix = 0.5});
    RectFramebuffer& middle = drawTransition("Morquell", from, to, 0.25, {.time = 4.3, .mix = 0.5});
    const PluginRect crop = cropAt(4.0, 160, 120);
    const double opacity = hermite(0, 1, 2 * 0.3 / 1.15) * 0.5;
    const int cx = int(crop.x + crop.width / 2), cy = int(crop.y + crop.height / 2);
    Colour sum{};
    for (int i = 0; i < 3; ++i)
        sum[size_t(i)] = (from.at(cx, cy)[size_t(i)] + to.at(cx, cy)[size_t(i)]) * opacity;
    sum[3] = 1;
    RGBA actual = middle.pixel(cx, cy);
    actual[3] = 255;
    EXPECT_TRUE(colourNear(actual, toRGBA(sum), 2));
}

// The state a unit must leave as it found it (matrices only when it does not change the view).
struct GLStateSnapshot {
    GLboolean depthWrites, blending, rectangleTexturing, lineSmooth;
    GLint blend[4], envMode, activeTexture, program, framebuffer, viewport[4], stackDepth[2];
    GLfloat blendColour[4], colour[4], lineWidth, projection[16], modelView[16];

    static GLStateSnapshot take()
    {
        GLStateSnapshot s{};
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
        s.blending = glIsEnabled(GL_BLEND);
        s.rectangleTexturing = glIsEnabled(GL_TEXTURE_RECTANGLE);
        s.lineSmooth = glIsEnabled(GL_LINE_SMOOTH);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blend[3]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.stackDepth[0]);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.stackDepth[1]);
        glGetFloatv(GL_BLEND_COLOR, s.blendColour);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView);
        return s;
    }
};

TEST_F(EffectBundlesTest, UnitsLeaveTheHostsGLStateAsTheyFoundIt)
{
    const Picture picture = Picture::gradient(64, 48);
    const Frame frame{.time = 12, .beat = 1.2f, .spectrum = uniformSpectrum(0.4f)};
    struct Case {
        const char* title;
        GLboolean depthWrites;  // as the stage has them before the call
    };
    std::vector<Case> cases;
    for (const char* title :
         {"Ilvoreth", "Pellivar", "Quandrel", "Sabrevik", "Esquiral", "Jassamun", "Kelvadro", "Ustravel", "Dadoz",
          "Zadir", "Wembrisk", "Farnquill", "Orvelline", "Quintarre", "Rembavel", "Hovendra", "Pastrovel"})
        cases.push_back({title, GL_TRUE});
    // The units that switch depth writes on for their own drawing put back a stage's "off".
    for (const char* title : {"Ustravel", "Wembrisk", "Jassamun"})
        cases.push_back({title, GL_FALSE});
    for (const Case& c : cases) {
        const std::string title = c.title;
        for (double value : {0.3, 1.0}) {
            const PluginSize size{64, 48};
            if (!effects) {
                effects = std::make_unique<EffectUnitsController>();
                effects->setPluginGroup(loader.pluginGroupFX());
                effects->getShaderUnitsWithSize(&size, nullptr, nullptr);
            }
            InternalRenderData data(&attributes, &inputs);
            fillRenderData(data, picture, {value, 0.5}, frame, &picture);
            bindTarget(picture, true);
            // A stage that blends, as the host's may be left.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendColor(1, 1, 1, 1);
            glColor4f(1, 1, 1, 1);
            glDepthMask(c.depthWrites);
            const GLStateSnapshot before = GLStateSnapshot::take();
            effects->renderEffect(int32_t(tags.at(title)), &data);
            const GLStateSnapshot after = GLStateSnapshot::take();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << title;
            EXPECT_EQ(after.depthWrites, before.depthWrites) << title;
            EXPECT_EQ(after.blending, before.blending) << title;
            EXPECT_EQ(after.rectangleTexturing, before.rectangleTexturing) << title;
            EXPECT_EQ(after.lineSmooth, before.lineSmooth) << title;
            EXPECT_TRUE(std::equal(before.blend, before.blend + 4, after.blend)) << title;
            EXPECT_TRUE(std::equal(before.blendColour, before.blendColour + 4, after.blendColour)) << title;
            EXPECT_TRUE(std::equal(before.colour, before.colour + 4, after.colour)) << title;
            EXPECT_EQ(after.lineWidth, before.lineWidth) << title;
            EXPECT_EQ(after.envMode, before.envMode) << title;
            EXPECT_EQ(after.activeTexture, before.activeTexture) << title;
            EXPECT_EQ(after.program, 0) << title;
            EXPECT_EQ(after.framebuffer, before.framebuffer) << title;
            EXPECT_TRUE(std::equal(before.viewport, before.viewport + 4, after.viewport)) << title;
            EXPECT_TRUE(std::equal(before.stackDepth, before.stackDepth + 2, after.stackDepth)) << title;
            EXPECT_TRUE(std::equal(before.projection, before.projection + 16, after.projection)) << title;
            EXPECT_TRUE(std::equal(before.modelView, before.modelView + 16, after.modelView)) << title;
            RectFramebuffer::unbind();
        }
    }
}

TEST_F(EffectBundlesTest, GradientLookUpIsSharedByTheSlotsThatUseIt)
{
    const Picture picture = Picture::gradient(64, 48);
    const RGBA mapped = draw("Ilvoreth", picture, {0.5, 0}).pixel(20, 20);
    ASSERT_FALSE(colourNear(mapped, toRGBA(picture.at(20, 20)), 8));
    draw("Ilvoreth", picture, {0.5, 0}, {.slot = 1});
    // Another effect takes slot 0; slot 1 still maps through the gradients.
    draw("Zadir", picture, {0, 0});
    EXPECT_TRUE(colourNear(draw("Ilvoreth", picture, {0.5, 0}, {.slot = 1}).pixel(20, 20), mapped, 0));
    // The last slot lets go; the next one to begin makes the lookup again.
    draw("Zadir", picture, {0, 0}, {.slot = 1});
    EXPECT_TRUE(colourNear(draw("Ilvoreth", picture, {0.5, 0}, {.slot = 2}).pixel(20, 20), mapped, 0));
}

TEST_F(EffectBundlesTest, GradientMapWithoutItsImagePassesThePicture)
{
    namespace fs = std::filesystem;
    const fs::path folder = TempHome::path() / "Plug-Ins";
    fs::create_directories(folder);
    fs::copy(fs::path(PRASKET_BUILD_PLUGINS) / "Ilvoreth.plugin", folder / "Ilvoreth.plugin",
             fs::copy_options::recursive);
    fs::remove(folder / "Ilvoreth.plugin/Contents/Resources/Gradients.png");

    EffectUtils::cleanEffectUtils();
    registerBuiltInEffectTitles();
    LoadedPluginClasses ownClasses;
    PluginLoader ownLoader([](const std::string&) {}, &ownClasses);
    ownLoader.loadPluginsAtPath(folder.string());
    ASSERT_EQ(ownLoader.pluginGroupFX()->count(), 1u);

    const Picture picture = Picture::gradient(64, 48);
    const PluginSize size{64, 48};
    EffectUnitsController controller;
    controller.setPluginGroup(ownLoader.pluginGroupFX());
    controller.getShaderUnitsWithSize(&size, nullptr, nullptr);
    InternalRenderData data(&attributes, nullptr);
    fillRenderData(data, picture, {0.5, 0.5}, {}, nullptr);
    RectFramebuffer& result = bindTarget(picture, false);
    ::testing::internal::CaptureStderr();
    controller.renderEffect(int32_t(ownLoader.pluginGroupFX()->tagAtIndex(0)), &data);
    ::testing::internal::GetCapturedStderr();
    RectFramebuffer::unbind();
    for (auto [x, y] : {std::pair{3, 3}, {40, 30}})
        EXPECT_TRUE(colourNear(result.pixel(x, y), toRGBA(picture.at(x, y)), 1)) << x << "," << y;
}

TEST_F(EffectBundlesTest, TinyPicturesDrawWithoutErrors)
{
    // Sizes whose run lengths, slices and crops round to nothing.
    for (auto [w, h] : {std::pair{8, 6}, {1, 1}}) {
        const Picture picture = Picture::gradient(std::max(w, 2), std::max(h, 2));
        const Picture tiny(w, h, [&](int x, int y) { return toRGBA(picture.at(x, y)); });
        effects.reset();
        transitions.reset();
        for (const char* title :
             {"Ilvoreth", "Pellivar", "Quandrel", "Sabrevik", "Esquiral", "Jassamun", "Kelvadro", "Ustravel", "Dadoz",
              "Zadir", "Wembrisk", "Farnquill", "Orvelline", "Quintarre", "Rembavel", "Hovendra", "Pastrovel"}) {
            for (double value : {0.0, 1.0}) {
                draw(title, tiny, {value, value}, {.time = 3 + value, .beat = 2.5f, .spectrum = uniformSpectrum(0.7f)},
                     &tiny);
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << title << " " << w << "x" << h;
            }
        }
        drawTransition("Morquell", tiny, tiny, 0.5, {.time = 2, .mix = 0.5});
        drawTransition("Morquell", tiny, tiny, 0.5, {.time = 2.1, .mix = 0.5});
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << w << "x" << h;
    }
}

}  // namespace
}  // namespace prasket::test
