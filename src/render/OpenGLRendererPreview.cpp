// Previews of the decks and the mix in their own contexts, the export preview, and the still
// capture of a deck's input picture. They run after the frame's pipeline, while its framebuffers
// are current, and draw one textured quad each.
#include <epoxy/gl.h>

#include <cmath>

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

// The framebuffer's whole picture, of the given source size's shape, fitted into the preview.
void OpenGLRenderer::drawPreviewQuad(const OpenGLFBOKit* fbo, Size source, Size preview)
{
    const ScaledQuad placement = ScaledQuadRect(source, preview, kScalingFit);
    const float w = float(preview.width), h = float(preview.height);
    const Size texture = fbo->quadSize();
    const float pw = float(texture.width), ph = float(texture.height);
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

// A picture drawn at the preview's own picture size is copied into its place pixel for pixel. The
// software rasteriser copies without drawing, where a textured quad is one more pass to wait for
// in each preview. False when it cannot be copied (another size, a multisampled preview).
bool OpenGLRenderer::copyPreviewPicture(int slot, const OpenGLFBOKit* fbo, Size preview)
{
    const Size picture = fbo->quadSize();
    const Size fitted = previewPictureSize(preview);
    if (slot < 0 || size_t(slot) >= _previewReadFramebuffer.size() || picture.width != fitted.width ||
        picture.height != fitted.height)
        return false;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) return false;
    GLuint& read = _previewReadFramebuffer[size_t(slot)];
    if (read == 0) glGenFramebuffers(1, &read);
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, fbo->textureTarget(), fbo->textureName(), 0);
    // Where the quad would lie, on whole pixels.
    const ScaledQuad placement = ScaledQuadRect(_pipelineSize, preview, kScalingFit);
    const GLint x = GLint(std::lround(placement.offsetX)), y = GLint(std::lround(placement.offsetY));
    const GLint w = GLint(picture.width), h = GLint(picture.height);
    glBlitFramebuffer(0, 0, w, h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    return true;
}

void OpenGLRenderer::renderPreview(RenderContext* context, bool shouldFlushContext, Size size, const OpenGLFBOKit* fbo,
                                   bool, RenderMediaBuffer* mediaSourceBuffer, int copySlot)
{
    // A context that cannot be made current (its window is gone) leaves the previous context
    // current: drawing on would clear and overwrite another surface's picture.
    if (context == nullptr || !context->makeCurrent()) return;
    preparePreviewState(size);
    if (fbo != nullptr) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE);
        glDepthMask(GL_FALSE);
        if (mediaSourceBuffer != nullptr || !copyPreviewPicture(copySlot, fbo, size))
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
    const OpenGLFBOKit* picture = _deckPreviewDrawn[channel];
    if (picture == nullptr) picture = deckPreviewFromPlanes(channel);
    if (picture == nullptr) {
        // Only a preview of the deck's input pipe needs it drawn; an effect's picture may have
        // been drawn from the planes without it.
        const OpenGLInputPipe* input = _pipeInputs[channel];
        if (input != nullptr && frameBufferObjectForChannel(channel) == input->fbo.get()) redrawStalePipe(channel);
        picture = frameBufferObjectForChannel(channel);
    }
    renderPreview(_previewChannelContext[channel].get(), shouldFlushContext, _previewChannelSize[channel], picture,
                  false, mediaSourceBuffer, int(channel));
}

void OpenGLRenderer::renderPreviewMix(uint32_t, bool shouldFlushContext)
{
    copyViewForMixPreview();
    const OpenGLFBOKit* mix = _currentOutputFBO != nullptr ? _currentOutputFBO
                              : _mixPreviewKept            ? _mixPreviewFBO.get()
                                                           : nullptr;
    renderPreview(_previewMixContext.get(), shouldFlushContext, _previewMixSize, mix, false, nullptr,
                  int(kNumRenderChannels));
}

// The size at which a preview shows a picture of the pipeline's shape: fitted into it.
Size OpenGLRenderer::previewPictureSize(Size preview) const
{
    const ScaledQuad placement = ScaledQuadRect(_pipelineSize, preview, kScalingFit);
    return {std::round(preview.width * placement.scaleX), std::round(preview.height * placement.scaleY)};
}

// A framebuffer of the preview's picture size, made again when that changed; null when the
// preview has no pixels.
OpenGLFBOKit* OpenGLRenderer::previewFramebuffer(std::unique_ptr<OpenGLFBOKit>& fbo, Size preview)
{
    const Size size = previewPictureSize(preview);
    if (!(size.width >= 1.0 && size.height >= 1.0)) return nullptr;
    if (fbo && (fbo->quadSize().width != size.width || fbo->quadSize().height != size.height)) fbo.reset();
    if (!fbo) fbo = OpenGLFBOKit::initFBOWithSize(size, false, false);
    return fbo.get();
}

// Whether the view, once the mix is in it, can be copied for the output preview: always when no
// output preview is shown; a multisampled view cannot be scaled by a copy.
bool OpenGLRenderer::viewCopiesForMixPreview()
{
    if (!_previewsShown || !_previewMixContext) return true;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers == 0;
}

// After the mix went straight into the view (bound): the view is kept to be scaled into the output
// preview's picture, as the preview would have sampled the mix's pipe. The copy waits until the
// mix is drawn, so it is made after the frame's uploads (or when the preview asks first).
void OpenGLRenderer::keepViewForMixPreview()
{
    if (!_previewsShown || !_previewMixContext || _mixPreviewKept) return;
    GLint view = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &view);
    // The window's own framebuffer is 0: kept apart from "no copy pending".
    _mixPreviewView = GLuint(view) + 1;
}

void OpenGLRenderer::copyViewForMixPreview()
{
    if (_mixPreviewView == 0) return;
    const GLuint view = _mixPreviewView - 1;
    _mixPreviewView = 0;
    // The view belongs to the renderer's context; a preview's may be current.
    if (openGLContext()) openGLContext()->makeCurrent();
    OpenGLFBOKit* fbo = previewFramebuffer(_mixPreviewFBO, _previewMixSize);
    if (fbo == nullptr) return;
    const Size size = fbo->quadSize();
    fbo->beginUpdate(kProjectionOrthographic, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, view);
    glBlitFramebuffer(0, 0, GLint(_pipelineSize.width), GLint(_pipelineSize.height), 0, 0, GLint(size.width),
                      GLint(size.height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    fbo->endUpdate();
    _mixPreviewKept = true;
}

// A deck whose picture went into the mix straight from its planes, for its preview: drawn from
// the planes last shown at the preview's picture size, instead of its whole pipe. Null when the
// deck's pipe holds its picture (or cannot be had this way).
OpenGLFBOKit* OpenGLRenderer::deckPreviewFromPlanes(uint32_t channel, bool inFrame)
{
    if (channel >= kNumRenderChannels || !_passShortcuts || !_previewChannelContext[channel]) return nullptr;
    const OpenGLInputPipe* pipe = _pipeInputs[channel];
    if (pipe == nullptr || !pipe->stale || frameBufferObjectForChannel(channel) != pipe->fbo.get()) return nullptr;
    // The pipe belongs to the renderer's context; after the frame a preview's may be current.
    if (!inFrame && openGLContext()) openGLContext()->makeCurrent();
    OpenGLFBOKit* fbo = previewFramebuffer(_deckPreviewFBO[channel], _previewChannelSize[channel]);
    if (fbo == nullptr) return nullptr;
    // Cleared as the pipe is before a picture that may not cover it.
    fbo->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    fbo->endUpdate();
    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    if (source && !source->requiresClear() && pipe->staleLevel > 0.0f)
        drawDeckFrame(channel, fbo, source.get(), pipe->staleLevel, pipe->staleBlend, nullptr, true);
    return fbo;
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
