// Timing a GL pass against the bare pass in the same run, for the GL benchmarks: a 1280 x 720
// input picture, the bare pass (that picture drawn once over the target), one frame timed to
// its glFinish, and the loop that alternates bare and measured frames and reports "bare_ms" and
// "x_bare" (the measured time over the bare pass's). Header-only; needs a current GL context.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "render/TextureInfo.h"
#include "support/EglContext.h"

namespace prasket::bench {

constexpr int kPassWidth = 1280, kPassHeight = 720;

// Red runs with x, green with y, blue in a checkerboard of 32-pixel cells.
inline GLuint newPatternTexture()
{
    std::vector<uint8_t> pixels(size_t(kPassWidth) * kPassHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t x = (i / 4) % kPassWidth, y = (i / 4) / kPassWidth;
        pixels[i] = uint8_t(x * 255 / kPassWidth);
        pixels[i + 1] = uint8_t(y * 255 / kPassHeight);
        pixels[i + 2] = uint8_t((x / 32 + y / 32) % 2 ? 220 : 30);
        pixels[i + 3] = 255;
    }
    return NewRectangleTexture(kPassWidth, kPassHeight, GL_RGBA8, pixels.data());
}

// The headless context made current, the input picture and a target of the pass size.
struct BarePassFixture {
    BarePassFixture()
    {
        context.makeCurrent();
        InitOpenGLInfo();
        glEnable(GL_TEXTURE_RECTANGLE);
        input = newPatternTexture();
        target = OpenGLFBOKit::initFBOWithSize({kPassWidth, kPassHeight}, false, false);
    }
    ~BarePassFixture() { glDeleteTextures(1, &input); }

    test::EglContext context;
    GLuint input = 0;
    std::unique_ptr<OpenGLFBOKit> target;
};

// The bare pass: the texture drawn once over the bound target.
inline void drawBarePass(GLuint texture)
{
    const TextureInfo input{GL_TEXTURE_RECTANGLE, texture};
    BindTextureInfo(&input);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, kPassHeight);
    glVertex2f(0, kPassHeight);
    glTexCoord2f(kPassWidth, kPassHeight);
    glVertex2f(kPassWidth, kPassHeight);
    glTexCoord2f(kPassWidth, 0);
    glVertex2f(kPassWidth, 0);
    glEnd();
    UnbindTextureInfo(&input);
}

// One frame drawn into the target and finished; answers its seconds.
template <class Draw>
double timeFrame(OpenGLFBOKit& target, const Draw& draw, double time)
{
    const auto start = std::chrono::steady_clock::now();
    target.beginUpdate(kProjectionOrthographic, 0);
    draw(time);
    target.endUpdate();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration draws a bare frame and then the measured frame, so that both are timed under
// the same load of the machine; the iteration's time is the measured frame's.
template <class Draw>
void runAgainstBare(benchmark::State& state, OpenGLFBOKit& target, GLuint input, const Draw& draw)
{
    const auto bare = [input](double) { drawBarePass(input); };
    timeFrame(target, draw, 0.0);  // the driver compiles programs on their first draw
    timeFrame(target, bare, 0.0);
    double bareSeconds = 0.0, measured = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        bareSeconds += timeFrame(target, bare, 0.0);
        const double seconds = timeFrame(target, draw, double(++frames) / 60.0);
        measured += seconds;
        state.SetIterationTime(seconds);
    }
    if (frames == 0 || bareSeconds <= 0.0) return;
    state.counters["bare_ms"] = bareSeconds / double(frames) * 1e3;
    state.counters["x_bare"] = measured / bareSeconds;
}

}  // namespace prasket::bench
