// Helpers for GL tests on the headless EGL context: a test fixture that owns a current
// context, rectangle-texture framebuffers to draw into, procedural textures and read-back.
// Pictures are stored first row at the bottom, as everywhere in the program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/EglContext.h"

namespace prasket::test {

using RGBA = std::array<uint8_t, 4>;

// A GL_TEXTURE_RECTANGLE colour texture (RGBA8) with a framebuffer object around it.
class RectFramebuffer {
public:
    RectFramebuffer(int width, int height);
    ~RectFramebuffer();
    RectFramebuffer(const RectFramebuffer&) = delete;
    RectFramebuffer& operator=(const RectFramebuffer&) = delete;

    bool complete() const { return complete_; }
    // Binds the framebuffer and sets the viewport and an orthographic projection of
    // 0..width x 0..height, so that drawing is in texels.
    void bind() const;
    static void unbind();
    GLuint texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // All pixels, RGBA, bottom row first.
    std::vector<uint8_t> read() const;
    RGBA pixel(int x, int y) const;

private:
    int width_, height_;
    GLuint texture_ = 0, framebuffer_ = 0;
    bool complete_ = false;
};

// A rectangle texture made from RGBA bytes (bottom row first).
GLuint makeRectTexture(int width, int height, const std::vector<uint8_t>& rgba);
// The same for another target (GL_TEXTURE_2D).
GLuint makeTexture(GLenum target, int width, int height, const std::vector<uint8_t>& rgba);
// Procedural pictures for uploads: the value of each texel is a function of its position,
// so a test can say what any texel must be.
std::vector<uint8_t> checkerboard(int width, int height, int cell, RGBA a, RGBA b);
std::vector<uint8_t> coordinateRamp(int width, int height);  // r = x, g = y, b = x ^ y, a = 255
std::vector<uint8_t> solid(int width, int height, RGBA colour);

// Compiles and links a program, failing the current test with the info log on error.
GLuint buildProgram(const std::string& vertexSource, const std::string& fragmentSource);

// Draws a quad covering 0..w x 0..h with texture coordinates 0..tw x 0..th (rectangle texels).
void drawTexturedQuad(float w, float h, float tw, float th);

// Compares two colours channel by channel with a tolerance.
::testing::AssertionResult colourNear(RGBA actual, RGBA expected, int tolerance = 1);

// Fixture: a current GL context for each test. Skips the test when no EGL context can be
// made, which on the CI machine would itself be a failure of the set-up script.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    EglContext& context() { return *context_; }

private:
    std::unique_ptr<EglContext> context_;
};

}  // namespace prasket::test
