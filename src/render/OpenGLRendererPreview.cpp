// Previews of the decks and the mix in their own contexts, the export preview, and the still
// capture of a deck's input picture. They run after the frame's pipeline, while its framebuffers
// are current, and draw one textured quad each.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "render/InternalAssertion.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLReader.h"
#include "render/OpenGLRenderer.h"
#include "render/OpenGLRendererPresenter.h"

namespace prasket {

namespace {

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

PreviewPresenter::BufferIndicator readBufferIndicator(RenderMediaBuffer* buffer)
{
    PreviewPresenter::BufferIndicator indicator;
    if (buffer == nullptr) return indicator;
    indicator.shown = true;
    buffer->lockInfo();
    buffer->getDEBUGVariables(&indicator.start, &indicator.current, &indicator.end, &indicator.size,
                              &indicator.buffered);
    buffer->unlockInfo();
    return indicator;
}

}  // namespace

void PreparePreviewState(Size size)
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

void DrawBufferIndicator(const PreviewPresenter::BufferIndicator& indicator, Size preview)
{
    const float w = float(preview.width), h = float(preview.height);
    const float barX = w * 0.125f, barY = h - 7.0f, barWidth = w * 0.75f, barHeight = 4.0f;
    double start = indicator.start, current = indicator.current, end = indicator.end;
    const double size = indicator.size, buffered = indicator.buffered;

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
    PreparePreviewState(size);
    if (fbo != nullptr) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE);
        glDepthMask(GL_FALSE);
        if (mediaSourceBuffer != nullptr || !copyPreviewPicture(copySlot, fbo, size))
            drawPreviewQuad(fbo, _pipelineSize, size);
        if (mediaSourceBuffer != nullptr) DrawBufferIndicator(readBufferIndicator(mediaSourceBuffer), size);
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
                              : _mixPreviewKept            ? mixPreviewFBO().get()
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
    // The one pass's output preview is drawn after the swap from the pictures themselves.
    if (!_previewsShown || !_previewMixContext || _mixPreviewKept || _fusedMixPreviewPending) return;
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
    OpenGLFBOKit* fbo = previewFramebuffer(mixPreviewFBO(), _previewMixSize);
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
    OpenGLFBOKit* fbo = previewFramebuffer(deckPreviewFBO(channel), _previewChannelSize[channel]);
    if (fbo == nullptr) return nullptr;
    // Cleared as the pipe is before a picture that may not cover it.
    fbo->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    fbo->endUpdate();
    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    if (source && !source->requiresClear() && pipe->staleLevel > 0.0f)
        drawDeckFrame(channel, fbo, source.get(), pipe->staleLevel, pipe->staleBlend, nullptr, true);
    return fbo;
}

void OpenGLRenderer::presentPreviewsApart(std::mutex* surfaceLock)
{
    if (_presenter) return;
    _presenter = std::make_unique<PreviewPresenter>(surfaceLock);
}

// The presenter lets go of every set before they go.
void OpenGLRenderer::dropPreviewPictures()
{
    if (_presenter) _presenter->quiesce();
    // Its pass is gone with the context's objects.
    _previewsRead = nullptr;
    for (PreviewPictureSet& set : _previewSets) {
        set.mix.reset();
        set.atlas.reset();
        for (auto& fbo : set.deck)
            fbo.reset();
    }
}

void OpenGLRenderer::drawOnlyInto(Rect picture)
{
    glViewport(GLint(picture.x), GLint(picture.y), GLsizei(picture.width), GLsizei(picture.height));
    glScissor(GLint(picture.x), GLint(picture.y), GLsizei(picture.width), GLsizei(picture.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, picture.width, 0.0, picture.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A deck whose picture went into the mix from its planes, drawn from the planes last shown into
// the bound framebuffer's rectangle at `picture` (whole pixels), as deckPreviewFromPlanes draws it
// into a framebuffer of that size. False when it cannot be drawn so (the caller then does that).
bool OpenGLRenderer::drawDeckPlanesInto(uint32_t channel, Rect picture)
{
    const OpenGLInputPipe* pipe = _pipeInputs[channel];
    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    const bool drawable = source && !source->requiresClear() && pipe->staleLevel > 0.0f;
    if (drawable && source->hasAlpha()) return false;
    const Size target{picture.width, picture.height};
    drawOnlyInto(picture);
    // Cleared as the pipe is before a picture that may not cover it.
    glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!drawable) return true;
    if (pipe->staleBlend > 0.0f && drawBlendedPlanes(*source, target, pipe->staleLevel, pipe->staleBlend, true))
        return true;
    bool planes = false;
    if (!bindDeckPicture(source.get(), 0, planes, target, true)) return true;
    // The first layer as the pipe's input pass lays it, then the blended next picture over it.
    const Size size = source->size();
    float sW = 1.0f, sH = 1.0f;
    TextureScales(size, source->mediaSize(), sW, sH);
    const ScaledQuad placement = ScaledQuadRect(size, target, _scalingMethod);
    const float x0 = placement.offsetX, y0 = placement.offsetY;
    const float x1 = x0 + float(target.width) * placement.scaleX, y1 = y0 + float(target.height) * placement.scaleY;
    const float level = pipe->staleLevel, blend = pipe->staleBlend;
    const bool blendNeeded = blend > 0.0f || level != 1.0f;
    if (blendNeeded) {
        glEnable(GL_BLEND);
        glBlendColor(1.0f, 1.0f, 1.0f, level);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
    }
    RenderTexturedQuad({0.0f, 0.0f, float(size.width) / sW, float(size.height) / sH}, {x0, y0, x1 - x0, y1 - y0});
    unbindDeckPicture(source.get(), 0, planes);
    if (blend > 0.0f && bindDeckPicture(source.get(), 1, planes, target, true)) {
        glBlendColor(blend, blend, blend, level * blend);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO, GL_ONE);
        RenderTexturedQuad({0.0f, 0.0f, float(size.width) / sW, float(size.height) / sH}, {x0, y0, x1 - x0, y1 - y0});
        unbindDeckPicture(source.get(), 1, planes);
    }
    if (blendNeeded) {
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
    }
    return true;
}

// A picture at the preview's picture size, texel on pixel at its place (whole pixels) in the
// preview drawn at the bound framebuffer's region.
void OpenGLRenderer::drawPreviewPicture(const OpenGLFBOKit* fbo, Size preview)
{
    const ScaledQuad placement = ScaledQuadRect(_pipelineSize, preview, kScalingFit);
    const float x = float(std::lround(placement.offsetX)), y = float(std::lround(placement.offsetY));
    const Size size = fbo->quadSize();
    const float w = float(size.width), h = float(size.height);
    fbo->bind();
    RenderTexturedQuad({0.0f, 0.0f, w, h}, {x, y, w, h});
    fbo->unbind();
}

void OpenGLRenderer::presentPreviews()
{
    if (!_presenter) return;
    drawPreviewAtlas();
    _fusedMixPreviewPending = false;
    _planesMixPreview = nullptr;
    endStagesFrame();
    // The presenter's contexts wait for these draws before they read the pictures.
    GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The next frame's uploads replace pictures this pass reads: they wait for this fence alone.
    if (_previewsRead) glDeleteSync(_previewsRead);
    _previewsRead = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    _presenter->present(_previewSet, std::move(_previewPictures), drawn);
    _previewPictures = {};
}

// The three previews' whole pictures side by side in the set's one framebuffer, in one pass of the
// rasteriser, after the output's swap (which then does not wait for it), from the frame's pictures.
void OpenGLRenderer::drawPreviewAtlas()
{
    const std::array<RenderMediaBuffer*, kNumRenderChannels>& buffers = _previewBuffers;
    constexpr int kMix = int(kNumRenderChannels);
    const std::array<const std::shared_ptr<RenderContext>*, PreviewPresenter::kPreviews> contexts{
        &_previewChannelContext[0], &_previewChannelContext[1], &_previewMixContext};
    const std::array<Size, PreviewPresenter::kPreviews> sizes{_previewChannelSize[0], _previewChannelSize[1],
                                                              _previewMixSize};
    // What each preview shows. The pictures that need passes of their own are drawn before the
    // previews' framebuffer is bound: a stale input pipe, a deck drawn from its planes that the
    // previews' pass cannot draw, the view's copy.
    std::array<const OpenGLFBOKit*, kNumRenderChannels> pipes{}, small{};
    std::array<bool, kNumRenderChannels> planes{};
    for (uint32_t channel = 0; channel < kNumRenderChannels; ++channel) {
        if (!_previewChannelContext[channel]) continue;
        const OpenGLInputPipe* input = _pipeInputs[channel];
        if (_deckPreviewDrawn[channel] != nullptr) {
            small[channel] = _deckPreviewDrawn[channel];
        } else if (_passShortcuts && input != nullptr && input->stale &&
                   frameBufferObjectForChannel(channel) == input->fbo.get()) {
            const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
            planes[channel] = !(source && source->hasAlpha());
            if (!planes[channel]) small[channel] = deckPreviewFromPlanes(channel, true);
        }
        if (!planes[channel] && small[channel] == nullptr) {
            if (input != nullptr && frameBufferObjectForChannel(channel) == input->fbo.get()) redrawStalePipe(channel);
            pipes[channel] = frameBufferObjectForChannel(channel);
        }
    }
    if (_previewMixContext) copyViewForMixPreview();

    // The previews side by side, each at its own size.
    PreviewPresenter::Pictures& pictures = _previewPictures;
    pictures = {};
    std::array<int, PreviewPresenter::kPreviews> regionX{};
    int width = 0, height = 0;
    for (int preview = 0; preview < PreviewPresenter::kPreviews; ++preview) {
        if (!*contexts[size_t(preview)]) continue;
        const Size size = sizes[size_t(preview)];
        pictures[size_t(preview)].context = *contexts[size_t(preview)];
        pictures[size_t(preview)].previewSize = size;
        regionX[size_t(preview)] = width;
        if (size.width >= 1.0 && size.height >= 1.0) {
            width += int(size.width);
            height = std::max(height, int(size.height));
        }
    }
    std::unique_ptr<OpenGLFBOKit>& atlas = _previewSets[size_t(_previewSet)].atlas;
    if (atlas && (int(atlas->quadSize().width) != width || int(atlas->quadSize().height) != height)) atlas.reset();
    if (!atlas && width > 0 && height > 0)
        atlas = OpenGLFBOKit::initFBOWithSize({double(width), double(height)}, false, false);

    if (atlas) {
        // The frame's own state is left as the frame left it.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPushMatrix();
        }
        atlas->beginUpdate(kProjectionOrthographic, 0);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_SCISSOR_TEST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        for (int preview = 0; preview < PreviewPresenter::kPreviews; ++preview) {
            PreviewPresenter::Picture& picture = pictures[size_t(preview)];
            const Size size = picture.previewSize;
            if (!picture.context || !(size.width >= 1.0 && size.height >= 1.0)) continue;
            picture.target = atlas->textureTarget();
            picture.texture = atlas->textureName();
            picture.sourceX = regionX[size_t(preview)];
            const auto region = [&] {
                glViewport(picture.sourceX, 0, GLsizei(size.width), GLsizei(size.height));
                glScissor(picture.sourceX, 0, GLsizei(size.width), GLsizei(size.height));
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(0.0, size.width, 0.0, size.height, -10.0, 10.0);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
            };
            region();
            glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_TEXTURE_RECTANGLE);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            // The fitted picture's place on whole pixels, where a pass draws it at its own size.
            const Size fitted = previewPictureSize(size);
            const ScaledQuad placement = ScaledQuadRect(_pipelineSize, size, kScalingFit);
            const Rect place{double(picture.sourceX + std::lround(placement.offsetX)),
                             double(std::lround(placement.offsetY)), fitted.width, fitted.height};
            if (preview < kMix) {
                const uint32_t channel = uint32_t(preview);
                if (planes[channel] && fitted.width >= 1.0 && fitted.height >= 1.0) {
                    drawDeckPlanesInto(channel, place);
                    region();
                } else if (small[channel] != nullptr) {
                    drawPreviewPicture(small[channel], size);
                } else if (pipes[channel] != nullptr) {
                    drawPreviewQuad(pipes[channel], _pipelineSize, size);
                }
                if (buffers[channel] != nullptr) DrawBufferIndicator(readBufferIndicator(buffers[channel]), size);
            } else if (_currentOutputFBO != nullptr) {
                drawPreviewQuad(_currentOutputFBO, _pipelineSize, size);
            } else if (_fusedMixPreviewPending && fitted.width >= 1.0 && fitted.height >= 1.0) {
                drawFusedMixPreviewInto(place);
                region();
            } else if (_mixPreviewKept && mixPreviewFBO()) {
                drawPreviewPicture(mixPreviewFBO().get(), size);
            }
        }
        glDisable(GL_SCISSOR_TEST);
        atlas->endUpdate();
        for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPopMatrix();
        }
        glPopAttrib();
    }
}

void OpenGLRenderer::renderPreviewOutput(uint32_t)
{
    if (!_previewMixContext) return;
    // Only a deck the preview shows has its pipe drawn: the mix's picture is in its own pipe.
    if (_outputArrangement == kOutputArrangementDeckA) redrawStalePipe(0);
    if (_outputArrangement == kOutputArrangementDeckB) redrawStalePipe(1);
    if (!_previewMixContext->makeCurrent()) return;
    PreparePreviewState(_previewMixSize);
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
