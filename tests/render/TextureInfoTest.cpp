// Picture placement by scaling method, and the texture binding that reads the capability record.
#include <gtest/gtest.h>

#include "render/OpenGLInfo.h"
#include "render/TextureInfo.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

// Checks how a picture is placed in a target for a scaling method, and what state a texture bind
// leaves in OpenGL. The placement cases are plain arithmetic: a table drives
// ScaledQuadRectWithSize, and ScaledQuadRect must agree with it. The binding cases run on the
// GLTest fixture, call InitOpenGLInfo first, then bind, query and unbind one rectangle texture
// through each bind function in turn.
TEST(ScaledQuadRect, PlacesThePictureCentredByScalingMethod)
{
    struct Case {
        Size source, target;
        int method;
        ScaledQuad expected;
        float placedWidth, placedHeight;
    };
    // Scale is placed size over target size, and offset is half the space left over, so it turns
    // negative when the picture overhangs. Fitting 640x480 into 1280x720 gives a width of 720 *
    // 640 / 480 = 960, hence scaleX 960 / 1280 = 0.75 and offsetX (1280 - 960) / 2 = 160.
    const Case cases[] = {
        {{640, 480}, {1280, 720}, kScalingFit, {0.75f, 1, 160, 0}, 960, 720},
        {{640, 480}, {1280, 720}, kScalingFitWidth, {1, 1.33333f, 0, -120}, 1280, 960},
        {{640, 480}, {1280, 720}, kScalingFill, {1, 1.33333f, 0, -120}, 1280, 960},
        {{640, 480}, {1280, 720}, kScalingStretch, {1, 1, 0, 0}, 1280, 720},
        {{640, 480}, {1280, 720}, 17, {1, 1, 0, 0}, 1280, 720},
        {{1280, 720}, {640, 480}, kScalingFit, {1, 0.75f, 0, 60}, 640, 360},
        {{1280, 720}, {640, 480}, kScalingFitWidth, {1, 0.75f, 0, 60}, 640, 360},
        {{1280, 720}, {640, 480}, kScalingFill, {1.33333f, 1, -106.6667f, 0}, 853.3333f, 480},
        {{320, 180}, {1280, 720}, kScalingFill, {1, 1, 0, 0}, 1280, 720},  // equal ratios
    };
    for (const Case& c : cases) {
        float width = 0, height = 0;
        const ScaledQuad quad = ScaledQuadRectWithSize(c.source, c.target, c.method, &width, &height);
        const auto where = ::testing::Message() << c.source.width << "x" << c.source.height << " in " << c.target.width
                                                << "x" << c.target.height << " method " << c.method;
        EXPECT_NEAR(quad.scaleX, c.expected.scaleX, 1e-4) << where;
        EXPECT_NEAR(quad.scaleY, c.expected.scaleY, 1e-4) << where;
        EXPECT_NEAR(quad.offsetX, c.expected.offsetX, 1e-3) << where;
        EXPECT_NEAR(quad.offsetY, c.expected.offsetY, 1e-3) << where;
        EXPECT_NEAR(width, c.placedWidth, 1e-3) << where;
        EXPECT_NEAR(height, c.placedHeight, 1e-3) << where;
        const ScaledQuad plain = ScaledQuadRect(c.source, c.target, c.method);
        // Exact, not near: both functions are expected to give the same floats for the same input.
        EXPECT_EQ(plain.scaleX, quad.scaleX);
        EXPECT_EQ(plain.offsetY, quad.offsetY);
    }
}

using TextureBinding = GLTest;

TEST_F(TextureBinding, BindsWithLinearFilteringAndTheRecordsWrapModes)
{
    ::testing::internal::CaptureStderr();
    InitOpenGLInfo();
    ::testing::internal::GetCapturedStderr();
    const GLuint texture = makeRectTexture(2, 2, solid(2, 2, {0, 0, 0, 255}));
    const TextureInfo rect{GL_TEXTURE_RECTANGLE, texture};
    struct Case {
        void (*bind)(const TextureInfo*);
        GLint wrap;
    };
    for (const Case& c : {Case{BindTextureInfo, GL_CLAMP_TO_EDGE}, Case{BindTextureInfoBorder, GL_CLAMP_TO_BORDER}}) {
        c.bind(&rect);
        GLint minFilter = 0, wrapS = 0, wrapT = 0, bound = 0;
        // These queries read whichever texture is bound to the target, so they have to come before
        // the unbind.
        glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, &wrapT);
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        EXPECT_EQ(bound, GLint(texture));
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(wrapS, c.wrap);
        EXPECT_EQ(wrapT, c.wrap);
        UnbindTextureInfo(&rect);
        // Zero is the name OpenGL reports when no texture is bound.
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        EXPECT_EQ(bound, 0);
    }
    BindTextureInfo(nullptr);  // nothing to bind, nothing happens
    UnbindTextureInfo(nullptr);
    // Errors stay recorded until they are read, so this also covers the binds in the loop above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

}  // namespace
}  // namespace prasket::test
