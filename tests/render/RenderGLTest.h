// The GL fixture of the render engine's tests: a current GL context with the GL information filled
// in, as the kits read its wrap modes, and a read-back of one pixel of a framebuffer kit.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"

namespace prasket::test {

class RenderGLTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();  // the driver may lack GL_ARB_imaging: one console line
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
    }
};

// Reads one pixel of a framebuffer kit through a capture update, keeping the framebuffer bound.
inline RGBA kitPixel(OpenGLFBOKit& kit, int x, int y)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    kit.beginCaptureUpdate();
    RGBA colour{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return colour;
}

}  // namespace prasket::test
