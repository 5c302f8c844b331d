/*
 * Draws a sampler channel over its background, either with fixed-function GL blending or through
 * the blend-mode pass carried in the attributes. The controller picks a unit from the composition
 * number, tells units when a channel switches between them, and then draws. Units must be created
 * before drawing; until then a render request does nothing. Both units are shared by the channels,
 * so the blend mode is set again for each draw.
 */
#include "sampler/SampleCompositionFXUnits.h"

#include <epoxy/gl.h>

#include "effects/TexturedQuad.h"
#include "render/BlendModeUnit.h"

namespace prasket {

namespace {

Rect rectOf(const PluginRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// Draws the texture over the record's rect, texel for pixel.
void drawTexture(const TextureInfo& texture, const PluginRect& rect)
{
    // The target's enable state is put back afterwards, so drawing leaves the caller's texturing
    // setup as it was.
    const GLboolean wasEnabled = glIsEnabled(texture.target);
    if (!wasEnabled) glEnable(texture.target);
    BindTextureInfo(&texture);
    drawTexturedQuad(rectOf(rect), rectOf(rect));
    UnbindTextureInfo(&texture);
    if (!wasEnabled) glDisable(texture.target);
}

}  // namespace

void NormalSCFX::renderSampleCompositionFX(const SampleCompositionFXRenderAttributes& attributes)
{
    if (!attributes.useAlpha) {
        // The caller's blending applies; the picture beneath is not drawn.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        drawTexture(attributes.sampleTexture, attributes.rect);
        return;
    }
    // The background goes down first, under the caller's blend state, because the sample's
    // blending needs it in the framebuffer.
    drawTexture(attributes.backgroundTexture, attributes.rect);
    GLint sourceFactor = GL_ONE, destinationFactor = GL_ZERO, textureEnvironment = GL_MODULATE;
    glGetIntegerv(GL_BLEND_SRC, &sourceFactor);
    glGetIntegerv(GL_BLEND_DST, &destinationFactor);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureEnvironment);
    // Modulating by white leaves the sample's colour and alpha unchanged, so at alpha 0.25 the
    // result is a quarter sample and three quarters background.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTexture(attributes.sampleTexture, attributes.rect);
    glBlendFunc(GLenum(sourceFactor), GLenum(destinationFactor));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureEnvironment);
}

void BlendModeSCFX::renderSampleCompositionFX(const SampleCompositionFXRenderAttributes& attributes)
{
    BlendModeUnit* unit = attributes.blendModeUnit;
    // Without the pass nothing is drawn, not even the background.
    if (!unit) return;
    const Rect rect = rectOf(attributes.rect);
    if (attributes.useAlpha)
        unit->renderBlendModeRespectAlpha(uint32_t(_blendMode), 1.0f, &attributes.backgroundTexture,
                                          &attributes.sampleTexture, rect);
    else
        unit->renderBlendMode(uint32_t(_blendMode), 1.0f, &attributes.backgroundTexture, &attributes.sampleTexture,
                              rect);
}

void SampleCompositionFXUnits::getSampleCompositionFXUnitsWithSize(const PluginSize*, void*, void*)
{
    deleteEffectUnits();
    _normal = std::make_unique<NormalSCFX>();
    _blendMode = std::make_unique<BlendModeSCFX>();
}

void SampleCompositionFXUnits::deleteEffectUnits()
{
    // Channels hold raw pointers into the two units, so they are notified and cleared before the
    // units are destroyed. A repeated call finds only nulls and does nothing.
    for (uint32_t channel = 0; channel < kNumChannels; ++channel) {
        if (_currentEffectUnit[channel]) _currentEffectUnit[channel]->endUsingSlot(channel);
        _currentEffectUnit[channel] = nullptr;
    }
    _normal.reset();
    _blendMode.reset();
}

SampleCompositionFX* SampleCompositionFXUnits::effectUnit(int32_t compositionMode) const
{
    if (blendModeForFXType(compositionMode) != 0) return _blendMode.get();
    return _normal.get();
}

int32_t SampleCompositionFXUnits::blendModeForFXType(int32_t compositionMode)
{
    return compositionMode >= 1 && compositionMode <= 21 ? compositionMode : 0;
}

SampleCompositionFX* SampleCompositionFXUnits::currentEffectUnit(uint32_t channel) const
{
    return channel < kNumChannels ? _currentEffectUnit[channel] : nullptr;
}

void SampleCompositionFXUnits::renderSampleCompositionFX(int32_t compositionMode,
                                                         SampleCompositionFXRenderAttributes* attributes)
{
    SampleCompositionFX* unit = effectUnit(compositionMode);
    if (!unit || !attributes) return;
    const uint32_t channel = attributes->channel;
    // Going from composition 5 to 9 keeps the same unit and sends no notice; going from 5 to 0
    // ends one use and begins another. A channel number of 8 or more is still drawn, but not
    // tracked.
    if (channel < kNumChannels && _currentEffectUnit[channel] != unit) {
        if (_currentEffectUnit[channel]) _currentEffectUnit[channel]->endUsingSlot(channel);
        _currentEffectUnit[channel] = unit;
        unit->beginUsingSlot(channel);
    }
    // Set on each draw, since another channel may have left its own mode in the shared unit.
    if (unit == _blendMode.get()) _blendMode->setBlendMode(blendModeForFXType(compositionMode));
    unit->renderSampleCompositionFX(*attributes);
}

}  // namespace prasket
