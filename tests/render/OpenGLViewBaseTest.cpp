// The view base's default GL state and its viewport and projection, read back with glGet.
#include <gtest/gtest.h>

#include <array>

#include "render/OpenGLViewBase.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using OpenGLViewBaseTest = GLTest;

// GL hands the matrix back column by column, so elements 12, 13 and 14 of the result are the x, y
// and z translation.
std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

// Sized for the colour queries, which write four values. A query with one value, such as the depth
// clear value, fills only element 0 and leaves the rest at zero.
std::array<float, 4> floats(GLenum which)
{
    std::array<float, 4> v{};
    glGetFloatv(which, v.data());
    return v;
}

GLint integer(GLenum which)
{
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Everything the default state covers, set to something else first.
void disturbState()
{
    glDisable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_EMISSION);
    glMatrixMode(GL_PROJECTION);
    // Translate and scale multiply into the current matrix, so each must follow its own
    // glMatrixMode call.
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_MODELVIEW);
    glScalef(2, 2, 2);
    // The texture matrix stays selected on return, so the GL_MATRIX_MODE check passes only if
    // prepareOpenGL ends on the modelview matrix itself.
    glMatrixMode(GL_TEXTURE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glColor4f(0.5f, 0.25f, 0, 0);
    glClearColor(1, 1, 1, 0);
    glClearStencil(7);
    glClearDepth(0.5);
    glDepthFunc(GL_GREATER);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
}

TEST_F(OpenGLViewBaseTest, PrepareOpenGLSetsTheDefaultState)
{
    disturbState();
    OpenGLViewBase view;
    view.prepareOpenGL();

    // glGetIntegerv reports switches as 0 or 1 and modes as their enum value, so one table serves
    // both kinds.
    const struct {
        GLenum what;
        GLint expected;
    } integers[] = {
        {GL_COLOR_MATERIAL, GL_TRUE},
        {GL_COLOR_MATERIAL_FACE, GL_FRONT_AND_BACK},
        {GL_COLOR_MATERIAL_PARAMETER, GL_AMBIENT_AND_DIFFUSE},
        {GL_UNPACK_ALIGNMENT, 1},
        {GL_SHADE_MODEL, GL_SMOOTH},
        {GL_DEPTH_TEST, GL_TRUE},
        {GL_LIGHTING, GL_FALSE},
        {GL_STENCIL_CLEAR_VALUE, 0},
        {GL_DEPTH_FUNC, GL_LEQUAL},
        {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST},
        {GL_MATRIX_MODE, GL_MODELVIEW},
    };
    for (const auto& c : integers)
        EXPECT_EQ(integer(c.what), c.expected) << "GL enum 0x" << std::hex << c.what;

    // The texture environment is not reachable through glGetIntegerv and needs its own query.
    GLint envMode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_REPLACE);
    EXPECT_EQ(floats(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(floats(GL_COLOR_CLEAR_VALUE), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(floats(GL_DEPTH_CLEAR_VALUE)[0], 1.0f);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), kIdentity);
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), kIdentity);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLViewBaseTest, SetupViewTruncatesTheViewportAndProjectsMinusOneToOne)
{
    RectFramebuffer target(4, 4);
    target.bind();
    // The target is filled with red, then blue is only set as the clear colour. A blue pixel at
    // the end therefore proves that setupView did the clearing.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    OpenGLViewBase view;
    // The fractions tell truncation from rounding: 1280.6 by 720.9 must give 1280 by 720, where
    // rounding would give 1281 by 721.
    view.setBounds({0, 0, 1280.6f, 720.9f});
    glMatrixMode(GL_TEXTURE);
    glTranslatef(5, 5, 5);
    view.setupView(0.5f);

    const std::array<GLint, 4> expectedViewport = {0, 0, 1280, 720};
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, expectedViewport);

    // glOrtho(-1, 1, -1, 1, 1, 10).
    const auto projection = matrix(GL_PROJECTION_MATRIX);
    EXPECT_FLOAT_EQ(projection[0], 1.0f);
    EXPECT_FLOAT_EQ(projection[5], 1.0f);
    // With near 1 and far 10, the z scale is -2 / (10 - 1) = -2/9 and the z offset is -(10 + 1) /
    // (10 - 1) = -11/9.
    EXPECT_FLOAT_EQ(projection[10], -2.0f / 9.0f);
    EXPECT_FLOAT_EQ(projection[14], -11.0f / 9.0f);
    EXPECT_FLOAT_EQ(projection[12], 0.0f);
    EXPECT_FLOAT_EQ(projection[13], 0.0f);

    EXPECT_EQ(matrix(GL_TEXTURE_MATRIX), kIdentity);
    auto moved = kIdentity;
    // Only the z translation differs from identity: the scene moves back by 3, which puts z = 0
    // between the near plane at 1 and the far plane at 10.
    moved[14] = -3.0f;
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), moved);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(colourNear(target.pixel(1, 1), {0, 0, 255, 255}, 0)) << "the view is cleared";
    RectFramebuffer::unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace prasket::test
