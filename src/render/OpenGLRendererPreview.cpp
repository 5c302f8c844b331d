// Previews of the decks and the mix in their own contexts, the export preview, and the still
// capture of a deck's input picture. They run after the frame's pipeline, while its framebuffers
// are current, and draw one textured quad each.
#include <epoxy/gl.h>

#include "render/InternalAssertion.h"
#include "render/OpenGLReader.h"
#include "render/OpenGLRenderer.h"

namespace prasket {

namespace {

void preparePreviewState(Size size)
{
    OpenGLViewBase::prepareOpenGLDefaultStates();
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, size.width, 0.0, size.height, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
}

void fillRect(float x, float y, float w, float h, float r, float g, float b)
{
    glColor4f(r, g, b, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x, y + h);
    glVertex2f(x + w, y + h);
    glVertex2f(x + w, y);
    glEnd();
}

// The decode buffer's ring around the playing position, which sits in the middle of the bar.
void drawBufferIndicator(RenderMediaBuffer* buffer, Size preview)
{
    const float w = float(preview.width), h = float(preview.height);
    const float barX = w * 0.125f, barY = h - 7.0f, barWidth = w * 0.75f, barHeight = 4.0f;
    double start = 0.0, current = 0.0, end = 0.0, size = 0.0, buffered = 0.0;
    buffer->lockInfo();
    buffer->getDEBUGVariables(&start, &current, &end, &size, &buffered);
    buffer->unlockInfo();

    glDisable(GL_TEXTURE_RECTANGLE);
    // GL_REPLACE takes the texture's colour; plain fills need the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    fillRect(barX - 1.0f, barY - 1.0f, barWidth + 2.0f, barHeight + 2.0f, 0.0f, 0.0f, 0.0f);
    fillRect(barX, barY, barWidth, barHeight, 0.1f, 0.1f, 0.1f);
    if (size > 0.0) {
        if (start > end) end += size;
        if (start > current) current += size;
        if (buffered > 0.0) {
            const double p1 = (start - current) / size, p2 = (end - current) / size;
            fillRect(barX + float((p1 * 0.5 + 0.5) * barWidth), barY, float((p2 - p1) * 0.5 * barWidth), barHeight,
                     0.5f, 0.5f, 0.5f);
        }
        if (current >= 0.0) {
            const bool white = buffered > 0.0;
            fillRect(barX + barWidth * 0.5f, barY, 1.0f, barHeight, white ? 1.0f : 0.0f, white ? 1.0f : 0.0f, 1.0f);
        }
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_RECTANGLE);
}

}  // namespace

// The framebuffer's picture of the given source size fitted into the preview.
void OpenGLRenderer::drawPreviewQuad(const OpenGLFBOKit* fbo, Size source, Size preview)
{
    const ScaledQuad placement = ScaledQuadRect(source, preview, kScalingFit);
    const float w = float(preview.width), h = float(preview.height);
    const float pw = float(_pipelineSize.width), ph = float(_pipelineSize.height);
    fbo->bind();
    glPushMatrix();
    glTranslatef(placement.offsetX, placement.offsetY, 0.0f);
    glScalef(placement.scaleX, placement.scaleY, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(0.0f, ph);
    glVertex2f(0.0f, h);
    glTexCoord2f(pw, ph);
    glVertex2f(w, h);
    glTexCoord2f(pw, 0.0f);
    glVertex2f(w, 0.0f);
    glEnd();
    glPopMatrix();
    fbo->unbind();
}

void OpenGLRenderer::renderPreview(RenderContext* context, bool shouldFlushContext, Size size, const OpenGLFBOKit* fbo,
                                   bool, RenderMediaBuffer* mediaSourceBuffer)
{
    // A context that cannot be made current (its window is gone) leaves the previous context
    // current: drawing on would clear and overwrite another surface's picture.
    if (context == nullptr || !context->makeCurrent()) return;
    preparePreviewState(size);
    if (fbo != nullptr) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE);
        glDepthMask(GL_FALSE);
        drawPreviewQuad(fbo, _pipelineSize, size);
        if (mediaSourceBuffer != nullptr) drawBufferIndicator(mediaSourceBuffer, size);
        glDepthMask(GL_TRUE);
    }
    if (shouldFlushContext) {
        glFlush();
        context->swapBuffers();
    }
}

void OpenGLRenderer::renderPreviewChannel(uint32_t channel, bool shouldFlushContext,
                                          RenderMediaBuffer* mediaSourceBuffer)
{
    redrawStalePipe(channel);
    renderPreview(_previewChannelContext[channel].get(), shouldFlushContext, _previewChannelSize[channel],
                  frameBufferObjectForChannel(channel), false, mediaSourceBuffer);
}

void OpenGLRenderer::renderPreviewMix(uint32_t, bool shouldFlushContext)
{
    renderPreview(_previewMixContext.get(), shouldFlushContext, _previewMixSize, _currentOutputFBO, false, nullptr);
}

void OpenGLRenderer::renderPreviewOutput(uint32_t)
{
    if (!_previewMixContext) return;
    // Only a deck the preview shows has its pipe drawn: the mix's picture is in its own pipe.
    if (_outputArrangement == kOutputArrangementDeckA) redrawStalePipe(0);
    if (_outputArrangement == kOutputArrangementDeckB) redrawStalePipe(1);
    if (!_previewMixContext->makeCurrent()) return;
    preparePreviewState(_previewMixSize);
    Size source = _pipelineSize;
    if (_outputArrangement == kOutputArrangementDecksAndMix)
        source.width *= 3.0;
    else if (_outputArrangement == kOutputArrangementDecks)
        source.width *= 2.0;
    const OpenGLFBOKit* fbo = nullptr;
    if (_outputArrangement == kOutputArrangementDeckB)
        fbo = channelFBO(1);
    else if (_outputArrangement == kOutputArrangementDeckA)
        fbo = channelFBO(0);
    else if (_outputArrangement == kOutputArrangementMix)
        fbo = _currentOutputFBO;
    if (fbo != nullptr) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE);
        glDepthMask(GL_FALSE);
        drawPreviewQuad(fbo, source, _previewMixSize);
    }
    glDepthMask(GL_TRUE);
    glFlush();
    _previewMixContext->swapBuffers();
}

OpenGLRenderer::CapturedImage OpenGLRenderer::captureImage(uint32_t channel, Size size)
{
    if (channel >= kNumRenderChannels)
        failInternalAssertion("OpenGLRenderer::captureImage", "Channel out of range in captureImage");
    redrawStalePipe(channel);
    const OpenGLInputPipe* pipe = _pipeInputs[channel];
    if (pipe == nullptr || !pipe->fbo) return {};

    // The picture is scaled on the GPU into a framebuffer of the requested size and read from there.
    OpenGLFBOKit* source = pipe->fbo.get();
    std::unique_ptr<OpenGLFBOKit> scaled;
    if (int(size.width) != int(_pipelineSize.width) || int(size.height) != int(_pipelineSize.height)) {
        if (int(size.width) <= 0 || int(size.height) <= 0) return {};
        scaled = OpenGLFBOKit::initFBOWithSize(size, false, false);
        if (!scaled) return {};
        scaled->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
        GLboolean blendWasOn = GL_FALSE;
        glGetBooleanv(GL_BLEND, &blendWasOn);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_RECTANGLE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        source->bind();
        const Size quad = scaled->quadSize();
        const float pw = float(_pipelineSize.width), ph = float(_pipelineSize.height);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(0.0f, ph);
        glVertex2f(0.0f, float(quad.height));
        glTexCoord2f(pw, ph);
        glVertex2f(float(quad.width), float(quad.height));
        glTexCoord2f(pw, 0.0f);
        glVertex2f(float(quad.width), 0.0f);
        glEnd();
        source->unbind();
        if (blendWasOn) glEnable(GL_BLEND);
        scaled->endUpdate();
        source = scaled.get();
    }

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    OpenGLReader reader(scaled ? size : _pipelineSize);
    source->beginCaptureUpdate();
    reader.readFullScreenToBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    reader.flipImageData();
    CapturedImage image;
    image.width = reader.width();
    image.height = reader.height();
    image.bgra = reader.takeData();
    return image;
}

}  // namespace prasket
