// The input stages: a deck's media frame into its input pipe (clear decision, frame blending,
// scaling, border fill, the depth buffers that later stages of the deck need), a sampler
// channel's frame into its pipe, and the picture-in-picture camera frame over the mix.
#include <epoxy/gl.h>

#include "render/InternalAssertion.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/OverlayAttributes.h"
#include "render/PlaneConversionPrograms.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"

namespace prasket {

// Clears the pipe when it is not clean, or when the source asks for a clear; first marks it
// unclean when the coming frame may leave parts uncovered or has alpha. drawsOpaquePicture: the
// caller will draw an opaque picture as the first layer, which replaces every pixel it covers,
// so a picture that reaches every edge needs no clear before it. Answers whether the source
// asked for a clear.
bool OpenGLRenderer::clearPipeIfNeeded(OpenGLInputPipe* pipe, RenderSource* source, uint8_t preparedFrames,
                                       bool drawsOpaquePicture)
{
    const bool requestsClear = source != nullptr && source->requiresClear();
    if (source != nullptr && !requestsClear && preparedFrames != 0) {
        const ScaledQuad quad = ScaledQuadRect(source->size(), _pipelineSize, _scalingMethod);
        const bool covers = _passShortcuts && drawsOpaquePicture && quad.offsetX <= 0.0f && quad.offsetY <= 0.0f;
        if (!covers) pipe->clean = 0;
    }
    if (pipe->clean == 0 || requestsClear) {
        pipe->fbo->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pipe->fbo->endUpdate();
        pipe->clean = 1;
    }
    return requestsClear;
}

OpenGLFBOKit* OpenGLRenderer::renderChannelInput(int32_t channel, const RenderChannelAttributes* attributes,
                                                 const BorderFillAttributes* borderFillAttributes)
{
    const char* operation = "OpenGLRenderer::renderChannelInput";
    if (channel < 0 || channel >= kNumRenderChannels)
        failInternalAssertion(operation, "Error: renderChannelInput: channel >= NUM_RENDER_CHANNELS");
    if (attributes == nullptr) failInternalAssertion(operation, "Error: renderChannelInput: renderAttributes == nil");
    if (borderFillAttributes == nullptr)
        failInternalAssertion(operation, "Error: renderChannelInput: borderFillAttributes == nil");

    const std::shared_ptr<RenderSource>& source = _mediaSources[channel];
    OpenGLInputPipe*& pipe = _pipeInputs[channel];
    if (pipe == nullptr) pipe = NewInputPipe(float(_pipelineSize.width), float(_pipelineSize.height), false);
    if (pipe == nullptr || !pipe->fbo) return nullptr;

    const bool drawsOpaquePicture =
        source && source->isMediaReady() && !source->hasAlpha() && attributes->brightness > 0.0f;
    if (pipe->stale) {
        // The last picture went into the mix straight from its planes; a new one is drawn below.
        if (attributes->preparedFrames != 0 && source && source->isMediaReady())
            pipe->stale = 0;
        else
            redrawStalePipe(uint32_t(channel));
    }
    const bool requestsClear = clearPipeIfNeeded(pipe, source.get(), attributes->preparedFrames, drawsOpaquePicture);

    if (attributes->preparedFrames == 0) {
        // The last picture stays; overlays drawn over it must be cleared away next time.
        if (_stages->renderOverlaysForChannel(*this, channel, pipe->fbo.get()) && pipe->clean) pipe->clean = 0;
        return pipe->fbo.get();
    }
    if (!source || !source->isMediaReady()) return pipe->fbo.get();

    bool frameBlending = source->supportsFrameBlending() && attributes->frameBlending && attributes->preparedFrames > 1;
    OpenGLInputPipe* current = prepareDepthBuffers(uint32_t(channel), attributes, frameBlending);
    if (current == nullptr || !current->fbo) return nullptr;
    if (requestsClear) return current->fbo.get();

    drawDeckFrame(uint32_t(channel), current->fbo.get(), source.get(), attributes->brightness,
                  frameBlending ? float(source->getFrameBlendingMix()) : 0.0f, borderFillAttributes);
    return current->fbo.get();
}

// Gives the deck's channel-effect pipe, or else its input pipe, the depth buffer that the deck's
// effect or overlays will need. Answers the deck's input pipe (remade when its need changed).
OpenGLInputPipe* OpenGLRenderer::prepareDepthBuffers(uint32_t channel, const RenderChannelAttributes* attributes,
                                                     bool& frameBlending)
{
    const float w = float(_pipelineSize.width), h = float(_pipelineSize.height);
    const bool overlayDepth = _stages->overlayRequiresDepthBuffer(*this, int32_t(channel));
    const RenderEffectAttributes& effect = attributes->channelEffect;
    OpenGLInputPipe*& input = _pipeInputs[channel];
    if (effect.runs()) {
        if (_stages->prefersUnblendedFrames(effect.effectTag)) frameBlending = false;
        const bool depthNeed = overlayDepth || _stages->requiresDepthBuffer(effect.effectTag);
        OpenGLEffectPipe*& pipe = _pipeEffects[channel];
        if (pipe == nullptr) {
            pipe = NewEffectPipe(w, h, depthNeed, true);
        } else if (pipe->fbo && pipe->fbo->hasDepthBuffer() != depthNeed) {
            DisposeEffectPipe(pipe);
            pipe = NewEffectPipe(w, h, depthNeed, true);
        }
    } else if (input->fbo && input->fbo->hasDepthBuffer() != overlayDepth) {
        DisposeInputPipe(input);
        input = NewInputPipe(w, h, overlayDepth);
        // Cleared at once: the frame drawn next may not cover it all.
        if (input != nullptr && input->fbo) {
            input->fbo->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            input->fbo->endUpdate();
        }
    }
    return input;
}

// blendMix: the share of the next picture laid over the first (before the brightness); 0 for none.
void OpenGLRenderer::drawDeckFrame(uint32_t channel, OpenGLFBOKit* fbo, RenderSource* source, float brightness,
                                   float blendMix, const BorderFillAttributes* borderFill, bool shownPicture)
{
    fbo->beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (blendMix > 0.0f && drawBlendedPlanes(*source, fbo->quadSize(), brightness, blendMix, shownPicture)) {
        if (borderFill != nullptr) {
            glEnable(GL_BLEND);
            drawBorderFill(channel, _mediaSources[channel], brightness, *borderFill);
            glDisable(GL_BLEND);
        }
        glDepthMask(GL_TRUE);
        fbo->endUpdate();
        return;
    }
    glDepthMask(GL_TRUE);
    bool planes = false;
    if (bindDeckPicture(source, 0, planes, fbo->quadSize(), shownPicture)) {
        const bool hasAlpha = source->hasAlpha();
        // An opaque first layer at full brightness replaces what is there: the blend would
        // compute source x 1 + destination x 0, so it is left off, which saves reading the
        // framebuffer back for every pixel of the frame.
        const bool blendNeeded = hasAlpha || blendMix > 0.0f || brightness != 1.0f;
        if (blendNeeded) glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        const Size size = source->size();
        float sW = 1.0f, sH = 1.0f;
        TextureScales(size, source->mediaSize(), sW, sH);
        fbo->renderTexture(size, brightness, true, _scalingMethod, sW, sH, hasAlpha);
        unbindDeckPicture(source, 0, planes);
        if (blendMix > 0.0f && bindDeckPicture(source, 1, planes, fbo->quadSize(), shownPicture)) {
            fbo->renderTexture(size, blendMix, false, _scalingMethod, sW, sH, hasAlpha, brightness);
            unbindDeckPicture(source, 1, planes);
        }
        if (borderFill != nullptr) drawBorderFill(channel, _mediaSources[channel], brightness, *borderFill);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        // The clear may have been left out for the picture that did not come.
        glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    fbo->endUpdate();
}

// Binds a deck's frame for its input pass: with the shortcuts on, its decoded planes through the
// program that converts while the pass scales (no full-size RGB picture is drawn for it), else
// the source's RGB picture. planes tells which, for unbindDeckPicture. target: the size of the
// framebuffer drawn. shownPicture: the planes the last frame showed, whatever picture the source
// would bind now.
bool OpenGLRenderer::bindDeckPicture(RenderSource* source, uint32_t frameOffset, bool& planes, Size target,
                                     bool shownPicture)
{
    planes = false;
    PicturePlanes picture;
    if (_passShortcuts && (shownPicture ? source->bindShownFramePlanes(frameOffset, picture)
                                        : source->bindFramePlanes(frameOffset, picture))) {
        if (!_planePrograms) _planePrograms = std::make_unique<PlaneConversionPrograms>();
        if (_planePrograms->use(picture, deckPixelOnPixel(*source, picture.picture, target))) return planes = true;
        source->unbindFramePlanes(frameOffset);
    }
    return source->bindFrame(frameOffset);
}

// Whether the deck's picture of that many pixels lies pixel on pixel on a target of that size,
// placed by the scaling method as the input pass places it.
bool OpenGLRenderer::deckPixelOnPixel(RenderSource& source, Size picture, Size target) const
{
    const Size size = source.size();
    float sW = 1.0f, sH = 1.0f;
    TextureScales(size, source.mediaSize(), sW, sH);
    const ScaledQuad quad = ScaledQuadRect(size, target, _scalingMethod);
    const Rect placement{quad.offsetX, quad.offsetY, float(target.width) * quad.scaleX,
                         float(target.height) * quad.scaleY};
    return PlaneConversionPrograms::pixelOnPixel(picture, placement, {float(size.width) / sW, float(size.height) / sH});
}

void OpenGLRenderer::unbindDeckPicture(RenderSource* source, uint32_t frameOffset, bool planes)
{
    if (!planes) return source->unbindFrame(frameOffset);
    PlaneConversionPrograms::done();
    source->unbindFramePlanes(frameOffset);
}

void OpenGLRenderer::uploadNextPictures()
{
    // The last frame's previews' pass (drawn after its swap) reads pictures these uploads
    // replace, and an upload into a texture still to be read waits for every draw queued, this
    // frame's mix included: that pass is waited for by its own fence first.
    // The frame's draws go to the rasteriser first, so that the copies run beside them.
    glFlush();
    if (_previewsRead) {
        // Queued ahead of this frame's draws, so this waits for that pass alone (if at all: it
        // was drawn a refresh ago). Bounded, as a lost context's fence never passes.
        constexpr GLuint64 kWaitNanoseconds = 50'000'000;
        glClientWaitSync(_previewsRead, 0, kWaitNanoseconds);
        glDeleteSync(_previewsRead);
        _previewsRead = nullptr;
    }
    for (const auto& source : _mediaSources)
        if (source) source->uploadNextPicture();
    copyViewForMixPreview();
}

// The border-fill edge effect around a fitted picture, only where the picture leaves a border.
bool OpenGLRenderer::drawsBorderFill(RenderSource& source, const BorderFillAttributes& borderFill)
{
    if (borderFill._enabled == 0 || !_stages->hasEdgeEffectUnits()) return false;
    const ScaledQuad quad = ScaledQuadRect(source.size(), _pipelineSize, _scalingMethod);
    const float W = float(_pipelineSize.width), H = float(_pipelineSize.height);
    return (quad.offsetX > 0.0f && W > quad.offsetX + quad.scaleX * W) ||
           (quad.offsetY > 0.0f && H > quad.offsetY + quad.scaleY * H);
}

void OpenGLRenderer::drawBorderFill(uint32_t channel, const std::shared_ptr<RenderSource>& source, float brightness,
                                    const BorderFillAttributes& borderFill)
{
    if (!drawsBorderFill(*source, borderFill)) return;
    const ScaledQuad quad = ScaledQuadRect(source->size(), _pipelineSize, _scalingMethod);
    const float W = float(_pipelineSize.width), H = float(_pipelineSize.height);
    const float pictureWidth = quad.scaleX * W, pictureHeight = quad.scaleY * H;
    const Size media = source->mediaSize();
    EdgeEffectRenderArgs args;
    args.slot = channel;
    args.outputLevel = brightness;
    args.outputRect = {0.0, 0.0, W, H};
    args.textureRect = {quad.offsetX, quad.offsetY, pictureWidth, pictureHeight};
    args.textureCoordRect = {0.0, 0.0, media.width, media.height};
    const std::shared_ptr<RenderSource> held = source;  // kept alive for the call
    args.mediaSource = held.get();
    _stages->renderEdgeEffect(borderFill._selectTag, args);
}

bool OpenGLRenderer::renderSampleChannelInput(int32_t channel,
                                              const RenderSampleChannelAttributes* sampleChannelAttributes)
{
    const char* operation = "OpenGLRenderer::renderSampleChannelInput";
    if (channel < 0 || channel >= kNumSampleChannels)
        failInternalAssertion(operation, "Error: renderSampleChannelInput: channel >= NUM_SAMPLE_CHANNELS");
    if (sampleChannelAttributes == nullptr)
        failInternalAssertion(operation, "Error: renderSampleChannelInput: sampleChannelAttributes == nil");

    RenderSource* source = _sampleSources[channel].get();
    OpenGLInputPipe*& pipe = _pipeSampleInputs[channel];
    if (pipe == nullptr) pipe = NewInputPipe(float(_pipelineSize.width), float(_pipelineSize.height), false);
    if (pipe == nullptr || !pipe->fbo) return false;

    // The picture is bound before the pipe is cleared for it: a pad's pictures have alpha over
    // the mix, so a pipe cleared for a picture that then cannot be bound would let the mix
    // through until the next one. Without a picture the pipe keeps the last one.
    const uint8_t preparedFrames = sampleChannelAttributes->_preparedFrames;
    const bool bound = preparedFrames != 0 && source != nullptr && source->isMediaReady() && !source->requiresClear() &&
                       source->bindFrame(0);
    const bool requestsClear = clearPipeIfNeeded(pipe, source, bound ? preparedFrames : 0);
    if (!bound) return true;
    if (requestsClear) {
        source->unbindFrame(0);
        return true;
    }

    OpenGLFBOKit* fbo = pipe->fbo.get();
    fbo->beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const Size size = source->size();
    float sW = 1.0f, sH = 1.0f;
    TextureScales(size, source->mediaSize(), sW, sH);
    fbo->renderSamplerTexture(size, source->hasAlpha(), _scalingMethod, sampleChannelAttributes->_scale,
                              sampleChannelAttributes->_offsetX, sampleChannelAttributes->_offsetY, sW, sH);
    source->unbindFrame(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    fbo->endUpdate();
    return true;
}

void OpenGLRenderer::renderPIP(const PIPVideoInputData* pip, OpenGLFBOKit* fbo)
{
    if (fbo == nullptr || pip == nullptr || pip->input == nullptr) return;
    RenderPIPInput* input = pip->input;
    const bool deinterlace = input->deinterlace();
    fbo->beginUpdate(kProjectionOrthographic, 0);
    if (input->bindFrame(0)) {
        glEnable(GL_BLEND);
        const bool deinterlacing = deinterlace && _stages->bindDeinterlace();
        const Size size = input->size();
        float sW = 1.0f, sH = 1.0f;
        TextureScales(size, input->mediaSize(), sW, sH);
        const Size quad = fbo->quadSize();
        fbo->renderTextureRect({0.0, 0.0, size.width, size.height}, float(pip->opacity), 1.0f, kScalingFitWidth, sW, sH,
                               float(pip->scale), float(pip->offsetX * quad.width), float(pip->offsetY * quad.height));
        if (deinterlacing) _stages->unbindDeinterlace();
        glDisable(GL_BLEND);
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        input->unbindFrame(0);
    }
    fbo->endUpdate();
}

}  // namespace prasket
