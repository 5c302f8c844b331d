// Shared pieces of the effect tests: a small procedural picture known on the CPU (so a test can
// compute what any sampled point must be, bilinear filtering included), the GL fixture that
// uploads it, and drawing a unit over it into a framebuffer that the test reads back.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "effects/BuiltInEffects.h"
#include "render/Effect.h"
#include "render/RenderGLTest.h"
#include "support/GLTestUtils.h"

namespace prasket::test {

using Colour = std::array<double, 4>;  // 0..1

// A width x height picture given by a function of the texel.
class Picture {
public:
    Picture(int width, int height, const std::function<RGBA(int, int)>& texel) : width(width), height(height)
    {
        bytes.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const RGBA c = texel(x, y);
                std::copy(c.begin(), c.end(), bytes.begin() + (size_t(y) * size_t(width) + size_t(x)) * 4);
            }
    }

    // A smooth gradient: red across, green up, blue a gentle wave; opaque.
    static Picture gradient(int width, int height)
    {
        return Picture(width, height, [width, height](int x, int y) {
            const double wave = 128.0 + 100.0 * std::sin(x / 4.0) * std::cos(y / 6.0);
            return RGBA{uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)), uint8_t(std::lround(wave)),
                        255};
        });
    }

    // The texel; outside the picture the edge texel, or transparent black for the border mode.
    Colour texel(int x, int y, bool border = false) const
    {
        if (border && (x < 0 || y < 0 || x >= width || y >= height)) return {0, 0, 0, 0};
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const uint8_t* p = &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
    }

    // Linear filtering at a point in texel coordinates (texel centres at n + 0.5).
    Colour sample(double px, double py, bool border = false) const
    {
        const double u = px - 0.5, v = py - 0.5;
        const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        const double fx = u - x0, fy = v - y0;
        Colour out{};
        for (int i = 0; i < 4; ++i) {
            const double a = texel(x0, y0, border)[i] * (1 - fx) + texel(x0 + 1, y0, border)[i] * fx;
            const double b = texel(x0, y0 + 1, border)[i] * (1 - fx) + texel(x0 + 1, y0 + 1, border)[i] * fx;
            out[i] = a * (1 - fy) + b * fy;
        }
        return out;
    }
    Colour at(int x, int y) const { return texel(x, y); }

    int width, height;
    std::vector<uint8_t> bytes;
};

inline RGBA toRGBA(const Colour& c)
{
    RGBA out{};
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(std::lround(std::clamp(c[i], 0.0, 1.0) * 255.0));
    return out;
}

// The render tests' GL fixture with rectangle textures on for the fixed-function units.
class EffectGLTest : public RenderGLTest {
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        glEnable(GL_TEXTURE_RECTANGLE);
    }

    // Uploads a picture; deleted at the end of the test.
    TextureInfo upload(const Picture& picture)
    {
        const GLuint name = makeRectTexture(picture.width, picture.height, picture.bytes);
        textures.push_back(name);
        return {GL_TEXTURE_RECTANGLE, name};
    }

    void TearDown() override
    {
        for (GLuint name : textures)
            glDeleteTextures(1, &name);
        RenderGLTest::TearDown();
    }

    // Draws the unit with the values (value 1, value 2, time) over the whole target.
    static void draw(Effect& unit, RectFramebuffer& target, TextureInfo input, std::array<float, 3> values,
                     uint32_t slot = 0)
    {
        target.bind();
        const PluginRect rect{0, 0, float(target.width()), float(target.height())};
        unit.renderEffectInto(&rect, values.data(), &input, slot);
        RectFramebuffer::unbind();
    }

    std::vector<GLuint> textures;
};

// The fixture of the tests that make built-in units by tag, with the frame queues that RGB Delay
// reads (none until a test adds them).
class BuiltInEffectGLTest : public EffectGLTest {
protected:
    std::unique_ptr<Effect> make(uint32_t tag, PluginSize size)
    {
        const BuiltInUnitArguments arguments{size, nullptr, nullptr, &queues};
        for (const BuiltInEffect& effect : builtInEffects())
            if (effect.tag == tag) return effect.maker(arguments);
        return nullptr;
    }

    std::vector<std::shared_ptr<FrameQueue>> queues;
};

}  // namespace prasket::test
