// The headless GL harness itself: if these fail, every other GL test's results mean nothing.
#include <gtest/gtest.h>

#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using GLHarness = GLTest;

// Proves that fixed-function drawing works, by filling a small framebuffer with one colour and
// reading a pixel back, after checking the renderer and the extensions.
TEST_F(GLHarness, IsACompatibilityContextWithWhatTheProgramNeeds)
{
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer;
    EXPECT_TRUE(epoxy_has_gl_extension("GL_ARB_texture_rectangle"));
    EXPECT_TRUE(epoxy_has_gl_extension("GL_EXT_framebuffer_object"));
    EXPECT_TRUE(epoxy_has_gl_extension("GL_ARB_shader_objects"));
    // Immediate mode must draw: a core profile would silently draw nothing.
    RectFramebuffer target(4, 4);
    ASSERT_TRUE(target.complete());
    target.bind();
    // Clearing to transparent black means a draw that does nothing reads back as 0, 0, 0, 0 and
    // cannot pass for opaque red.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 0, 0, 1);
    glRectf(0, 0, 4, 4);
    EXPECT_TRUE(colourNear(target.pixel(2, 2), {255, 0, 0, 255}, 0));
    // GL keeps an error flag until it is read, so one check here covers the earlier calls too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLHarness, TexturedQuadThroughGlsl110ReadsBackExactTexels)
{
    constexpr int width = 64, height = 48;
    const GLuint texture = makeRectTexture(width, height, coordinateRamp(width, height));
    const GLuint program = buildProgram(
        "#version 110\n"
        "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n",
        "#version 110\n"
        "#extension GL_ARB_texture_rectangle : enable\n"
        "uniform sampler2DRect tex;\n"
        "void main() { vec4 c = texture2DRect(tex, gl_TexCoord[0].st); gl_FragColor = vec4(c.b, c.g, c.r, c.a); }\n");

    RectFramebuffer target(width, height);
    ASSERT_TRUE(target.complete());
    target.bind();
    glUseProgram(program);
    // glUniform1i writes to the current program, so it must follow glUseProgram. The 0 is a
    // texture unit, not a texture name.
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    // Rectangle textures take coordinates in texels, not 0 to 1. Equal quad and texture sizes give
    // one texel per pixel, which the zero tolerance below relies on.
    drawTexturedQuad(width, height, width, height);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glUseProgram(0);
    RectFramebuffer::unbind();

    // The shader swaps red and blue; rows stay bottom-up.
    const auto pixels = target.read();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            // At x = 5, y = 3 the index is (3 * 64 + 5) * 4 = 788 and the expected colour is 6, 3,
            // 5, 255. Both sizes are at most 64, so no channel overflows a byte.
            const RGBA expected = {uint8_t(x ^ y), uint8_t(y), uint8_t(x), 255};
            ASSERT_TRUE(colourNear({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}, expected, 0))
                << "at " << x << "," << y;
        }
    glDeleteProgram(program);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace prasket::test
