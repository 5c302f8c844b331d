// The fixture of the transition tests: two procedural deck pictures (A reddish, B bluish, each a
// ramp, so any texel can be told apart and predicted), the built-in units registered as at
// launch, and frames drawn the way the renderer's transition stage draws them: into a
// framebuffer kit begun with the stage's projection, through the transition unit controller.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "effects/BuiltInTransitions.h"
#include "render/BuiltInUnits.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "render/RenderGLTest.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"
#include "render/TransitionUnitController.h"
#include "support/GLTestUtils.h"

namespace prasket::test {

// A colour with components 0..1.
using Colour = std::array<double, 4>;

inline Colour toColour(RGBA c)
{
    return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

// A picture as bytes, bottom row first, with bilinear sampling as GL does it (edge clamp).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    RGBA at(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Colour texel(int x, int y) const { return toColour(at(x, y)); }
    // The value GL_LINEAR gives at texel-space position (sx, sy).
    Colour sample(double sx, double sy) const
    {
        const double fx = sx - 0.5, fy = sy - 0.5;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const double ax = fx - x0, ay = fy - y0;
        Colour out{};
        for (int k = 0; k < 4; ++k)
            out[k] = (texel(x0, y0)[k] * (1 - ax) + texel(x0 + 1, y0)[k] * ax) * (1 - ay) +
                     (texel(x0, y0 + 1)[k] * (1 - ax) + texel(x0 + 1, y0 + 1)[k] * ax) * ay;
        return out;
    }
};

class TransitionTest : public RenderGLTest {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        glEnable(GL_TEXTURE_RECTANGLE);  // as the renderer leaves it for the stages

        pictureA = makePicture([](int x, int y) { return RGBA{220, uint8_t(2 * x), uint8_t(3 * y), 255}; });
        pictureB = makePicture([](int x, int y) { return RGBA{uint8_t(3 * y), uint8_t(40 + x), 230, 255}; });
        textureA = makeRectTexture(kWidth, kHeight, pictureA.rgba);
        textureB = makeRectTexture(kWidth, kHeight, pictureB.rgba);
        target = OpenGLFBOKit::initFBOWithSize({double(kWidth), double(kHeight)}, false, false);

        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        builtInUnits = units;
        controller.setBuiltInUnits(builtInUnits);
        const PluginSize size{float(kWidth), float(kHeight)};
        controller.getTransitionUnitsWithSize(&size, nullptr, nullptr);
    }

    void TearDown() override
    {
        controller.deleteTransitionUnits();
        target.reset();
        if (textureA) glDeleteTextures(1, &textureA);
        if (textureB) glDeleteTextures(1, &textureB);
        RenderGLTest::TearDown();
    }

    static Picture makePicture(const std::function<RGBA(int, int)>& colourAt)
    {
        Picture picture{kWidth, kHeight, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4)};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const RGBA c = colourAt(x, y);
                std::copy(c.begin(), c.end(), picture.rgba.begin() + (ptrdiff_t(y) * kWidth + x) * 4);
            }
        return picture;
    }

    // The record of a crossfade from deck A at the mix, with the frame loop's indexes as they
    // stand there: everything 0 at 0, everything 1 at 1, and in between deck A held, the cut
    // already on B and Stay on the side of the mix.
    static RenderTransitionAttributes crossfadeRecord(float mix, float value1 = 0.0f)
    {
        RenderTransitionAttributes record;
        InitRenderTransitionAttributes(&record);
        record.mix = mix;
        record.value1 = value1;
        record.holdIndex = mix >= 1.0f ? 1 : 0;
        record.cutIndex = mix > 0.0f ? 1 : 0;
        record.stayIndex = mix >= 0.5f ? 1 : 0;
        return record;
    }

    // Draws the tag's unit as the transition stage does; a null record stands for render data
    // without one. The target keeps what it held before.
    void render(int32_t tag, const RenderTransitionAttributes* record, GLuint texture1, GLuint texture2)
    {
        RenderAttributes attributes(2);
        if (record) CopyRenderTransitionAttributes(record, attributes.transitionAttributes());
        SupportedInputs inputs(2);
        InternalRenderData data(record ? &attributes : nullptr, &inputs);
        data._isEffectSlot = false;
        data._slot = 0;
        data._rect = {0.0f, 0.0f, float(kWidth), float(kHeight)};
        data._numParameters = 1;
        data._parameters[0] = record ? record->value1 : 0.0;
        data._numTextures = 2;
        data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, texture1};
        data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, texture2};
        target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        controller.renderTransition(tag, &data);
        glDepthMask(GL_TRUE);
        target->endUpdate();
    }
    void render(int32_t tag, const RenderTransitionAttributes& record) { render(tag, &record, textureA, textureB); }

    // Fills the target with one colour, to see what a unit leaves behind.
    void fillTarget(RGBA colour)
    {
        target->beginUpdate(kProjectionOrthographic, 0);
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        target->endUpdate();
    }

    Picture readTarget(int width = kWidth, int height = kHeight)
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        target->beginCaptureUpdate();
        Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        return picture;
    }

    // Every pixel against the model, within the tolerance (in 1/255); the first few misses are
    // reported.
    static ::testing::AssertionResult matches(const Picture& actual, const std::function<Colour(int, int)>& model,
                                              int tolerance = 2)
    {
        int misses = 0;
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x) {
                const Colour expected = model(x, y);
                const RGBA got = actual.at(x, y);
                for (int k = 0; k < 4; ++k) {
                    const double want = std::clamp(expected[k], 0.0, 1.0) * 255.0;
                    if (std::abs(got[k] - want) <= tolerance + 0.5) continue;
                    if (misses++ < 4) {
                        if (misses == 1) result = ::testing::AssertionFailure();
                        result << "pixel (" << x << ", " << y << ") channel " << k << ": got " << int(got[k])
                               << ", expected " << want << "\n";
                    }
                    break;
                }
            }
        if (misses > 4) result << "... " << misses << " pixels differ";
        return result;
    }

    Picture pictureA, pictureB;
    GLuint textureA = 0, textureB = 0;
    std::unique_ptr<OpenGLFBOKit> target;
    std::shared_ptr<const BuiltInUnits> builtInUnits;
    TransitionUnitController controller;
};

}  // namespace prasket::test
