// Shared pieces of the renderer tests: media sources that hand out solid or procedural
// rectangle textures, a context whose "view" is a framebuffer the test reads back, and a
// fixture that owns a renderer and renders frames of two decks.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "RenderGLTest.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"
#include "support/GLTestUtils.h"

namespace prasket::test {

// A source whose frames are fixed textures: frame 0 always, frame 1 when given.
class TextureSource : public RenderSource {
public:
    TextureSource(int width, int height, const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& nextFrame = {})
        : width_(width), height_(height)
    {
        frames_[0] = makeRectTexture(width, height, rgba);
        if (!nextFrame.empty()) frames_[1] = makeRectTexture(width, height, nextFrame);
    }
    ~TextureSource() override { glDeleteTextures(2, frames_); }

    static std::shared_ptr<TextureSource> solid(int width, int height, RGBA colour)
    {
        return std::make_shared<TextureSource>(width, height, test::solid(width, height, colour));
    }

    void displayThreadRelease() override { ++releases; }
    void setSize(Size size) override { sizesSet.push_back(size); }
    bool requiresClear() override { return clear; }
    Size size() override { return {double(width_), double(height_)}; }
    bool hasAlpha() override { return alpha; }
    bool isMediaReady() override { return ready; }
    bool supportsFrameBlending() override { return frames_[1] != 0; }
    double getFrameBlendingMix() override { return blendingMix; }
    bool bindFrame(uint32_t offset) override
    {
        if (offset > 1 || frames_[offset] == 0) return false;
        glBindTexture(GL_TEXTURE_RECTANGLE, frames_[offset]);
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }

    int releases = 0;
    std::vector<Size> sizesSet;
    bool clear = false;
    bool alpha = false;
    bool ready = true;
    double blendingMix = 0.0;

private:
    int width_, height_;
    GLuint frames_[2] = {0, 0};
};

// The renderer's context: the test's EGL context with a framebuffer standing in for the view.
class ViewContext : public RenderContext {
public:
    ViewContext(EglContext& context, int width, int height)
        : context_(context), view(std::make_unique<RectFramebuffer>(width, height))
    {
    }
    bool makeCurrent() override
    {
        const bool current = context_.makeCurrent();
        view->bind();
        return current;
    }
    void resize(int width, int height) { view = std::make_unique<RectFramebuffer>(width, height); }
    void doneCurrent() override { RectFramebuffer::unbind(); }
    void swapBuffers() override { ++swaps; }

    EglContext& context_;
    std::unique_ptr<RectFramebuffer> view;
    int swaps = 0;
};

class RendererTest : public RenderGLTest {
protected:
    void TearDown() override
    {
        renderer.reset();
        view.reset();
        RenderGLTest::TearDown();
    }

    // A renderer whose view is width x height pixels, with that output size.
    OpenGLRenderer& makeRenderer(int width, int height, uint32_t arrangement = kOutputArrangementMix)
    {
        view = std::make_shared<ViewContext>(context(), width, height);
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->setOpenGLContext(view);
        renderer->setBounds({0.0, 0.0, double(width), double(height)});
        renderer->setOutputArrangement(arrangement);
        renderer->setOutputSize({double(width), double(height)});
        return *renderer;
    }

    // One frame with both decks prepared (preparedFrames each) at the crossfader's mix.
    void renderFrame(float mix = 0.0f, uint8_t preparedFrames = 1, const PIPVideoInputData* pip = nullptr,
                     RendererAdvancedOutput* advancedOutput = nullptr)
    {
        attributes.transitionAttributes()->mix = mix;
        for (uint32_t channel = 0; channel < 2; ++channel)
            attributes.channelAttributes(channel)->preparedFrames = preparedFrames;
        renderer->renderAtTime(1.0, &attributes, sampleAttributes.get(), sampleChannels.get(), &inputs, advancedOutput,
                               &borderFill, pip);
    }

    RGBA viewPixel(int x, int y) { return view->view->pixel(x, y); }

    std::shared_ptr<ViewContext> view;
    std::unique_ptr<OpenGLRenderer> renderer;
    RenderAttributes attributes{2};
    SupportedInputs inputs{2};
    BorderFillAttributes borderFill;
    std::unique_ptr<RenderSampleAttributes> sampleAttributes;
    std::unique_ptr<RenderSampleChannelsAttributes> sampleChannels;
};

constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
constexpr RGBA kBlack{0, 0, 0, 255};
constexpr RGBA kClear{0, 0, 0, 0};

// Every pixel of a pipe's picture, RGBA, bottom row first; the bound framebuffer is kept.
inline std::vector<uint8_t> readKit(OpenGLFBOKit& kit)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    kit.beginCaptureUpdate();
    const Size size = kit.quadSize();
    std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4);
    glReadPixels(0, 0, GLsizei(size.width), GLsizei(size.height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return pixels;
}

}  // namespace prasket::test
