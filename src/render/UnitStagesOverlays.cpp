// The overlay side of UnitStages: routing of the text and image overlays at the start of a frame,
// drawing them on the channel they are routed to, their depth need, and the composition overlay
// over the mix (straight into the mix, or through the blend-mode pass into a framebuffer of its
// own that then holds the mix).
#include <epoxy/gl.h>

#include "render/OpenGLRenderer.h"
#include "render/UnitStages.h"

namespace prasket {

namespace {

TextureInfo textureOf(const OpenGLFBOKit* fbo)
{
    return fbo ? TextureInfo{fbo->textureTarget(), fbo->textureName()} : TextureInfo{0, 0};
}

// The composition overlay when it is to be drawn this frame, else null.
RenderCompositionOverlay* shownComposition(OpenGLRenderer& renderer)
{
    RenderOverlayRenderer* overlay = renderer.firstOverlayRenderer();
    if (!overlay) return nullptr;
    RenderCompositionOverlay* composition = overlay->quartzCompositionOverlay();
    if (!composition || !overlay->quartzCompositionEnabled() || !(overlay->quartzCompositionOpacity() > 0.0))
        return nullptr;
    return composition;
}

}  // namespace

void UnitStages::routeOverlays(OpenGLRenderer& renderer)
{
    // With several renderers the last one decides.
    for (const auto& overlay : renderer.overlayRenderers()) {
        renderer._textOverlayChannel = mapOverlayEnumToChannel(overlay->textOverlayOutputChannel());
        renderer._imageOverlayChannel = mapOverlayEnumToChannel(overlay->graphicOverlayOutputChannel());
    }
}

bool UnitStages::overlayRequiresDepthBuffer(OpenGLRenderer& renderer, int32_t channel)
{
    const uint32_t routed = uint32_t(channel);
    for (const auto& overlay : renderer.overlayRenderers()) {
        if (renderer._textOverlayChannel == routed && overlay->textOverlayRequiresDepthBuffer(overlayEffectUnits.get()))
            return true;
        if (renderer._imageOverlayChannel == routed &&
            overlay->graphicOverlayRequiresDepthBuffer(overlayEffectUnits.get()))
            return true;
    }
    return false;
}

void UnitStages::renderTextOverlay(OpenGLRenderer& renderer)
{
    if (renderer.overlayRenderers().empty()) return;
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const auto& overlay : renderer.overlayRenderers())
        overlay->renderTextOverlayAtTime(renderer.overlayRenderTime(), overlayEffectUnits.get());
}

void UnitStages::renderImageOverlay(OpenGLRenderer& renderer)
{
    if (renderer.overlayRenderers().empty()) return;
    glDepthMask(GL_TRUE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const auto& overlay : renderer.overlayRenderers())
        overlay->renderImageOverlayAtTime(renderer.overlayRenderTime(), overlayEffectUnits.get());
}

// True when an overlay is routed to the channel, whether or not it then draws anything: the
// caller learns that the picture may now carry an overlay.
bool UnitStages::renderOverlaysForChannel(OpenGLRenderer& renderer, int32_t channel, OpenGLFBOKit* fbo)
{
    const uint32_t routed = uint32_t(channel);
    const bool text = renderer._textOverlayChannel == routed;
    const bool image = renderer._imageOverlayChannel == routed;
    if (text) {
        if (fbo) fbo->beginUpdate(kProjectionPerspective, 0);
        renderTextOverlay(renderer);
        if (fbo) fbo->endUpdate();
    }
    if (image) {
        if (fbo) fbo->beginUpdate(kProjectionPerspective, 0);
        renderImageOverlay(renderer);
        if (fbo) fbo->endUpdate();
    }
    return text || image;
}

bool UnitStages::drawsOverMix(OpenGLRenderer& renderer)
{
    for (const auto& overlay : renderer.overlayRenderers()) {
        if (renderer._textOverlayChannel == 2 && overlay->textOverlayShown()) return true;
        if (renderer._imageOverlayChannel == 2 && overlay->graphicOverlayShown()) return true;
    }
    return shownComposition(renderer) != nullptr;
}

// The composition renders through GL work of its own and reads the deck pictures as images, so
// they must be complete on the GPU first.
bool UnitStages::channelRenderNeedsFlush(OpenGLRenderer& renderer)
{
    RenderCompositionOverlay* composition = shownComposition(renderer);
    return composition &&
           (composition->hasInput(kCompositionInputImage1) || composition->hasInput(kCompositionInputImage2));
}

OpenGLFBOKit* UnitStages::renderCompositionOverlay(OpenGLRenderer& renderer, OpenGLFBOKit* mix)
{
    RenderCompositionOverlay* composition = mix ? shownComposition(renderer) : nullptr;
    if (!composition) {
        quartzCompositionBlendFBO.reset();
        return mix;
    }
    RenderOverlayRenderer& overlay = *renderer.firstOverlayRenderer();
    const double opacity = overlay.quartzCompositionOpacity();
    const uint32_t blendMode = overlay.quartzCompositionBlendMode();
    const Size size = renderer.pipelineSize();

    // The deck pictures after their channel effects, as the transition took them.
    const uint32_t inputs[2] = {kCompositionInputImage1, kCompositionInputImage2};
    for (uint32_t deck = 0; deck < 2; ++deck)
        if (composition->hasInput(inputs[deck]))
            composition->setInputImage(inputs[deck],
                                       {textureOf(renderer.frameBufferObjectForChannel(deck)), size, false});

    mix->reset(kProjectionOrthographic, 0);
    const double time = renderer.overlayRenderTime();
    composition->setMediaTime(time, 0, time, 0, 1.0);
    composition->prepareFrames(1);

    if (blendMode != 0 && blendModeUnit)
        return blendCompositionOverMix(renderer, mix, *composition, blendMode, opacity);

    if (composition->bindFrame(0)) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        mix->renderTextureOverlay(composition->size(), float(opacity), renderer.scalingMethod());
        composition->unbindFrame(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    quartzCompositionBlendFBO.reset();
    return mix;
}

// The blend-mode pass reads the mix and writes a framebuffer of its own, which then holds the mix
// with its update left open for the overlays of the mix. Kept for the next frame.
OpenGLFBOKit* UnitStages::blendCompositionOverMix(OpenGLRenderer& renderer, OpenGLFBOKit* mix,
                                                  RenderCompositionOverlay& composition, uint32_t blendMode,
                                                  double opacity)
{
    const Size size = renderer.pipelineSize();
    if (!quartzCompositionBlendFBO) quartzCompositionBlendFBO = OpenGLFBOKit::initFBOWithSize(size, false, false);
    TextureInfo frame{0, 0};
    if (!quartzCompositionBlendFBO || !composition.textureInfo(&frame, 0)) return mix;

    mix->endUpdate();
    OpenGLFBOKit& blend = *quartzCompositionBlendFBO;
    blend.beginUpdate(kProjectionOrthographic, 0);
    const TextureInfo below = textureOf(mix);
    blendModeUnit->renderBlendModeRespectAlpha(blendMode, float(opacity), &below, &frame,
                                               {0.0, 0.0, size.width, size.height});
    blend.endUpdate();
    blend.beginUpdate(kProjectionOrthographic, 0);
    return &blend;
}

}  // namespace prasket
