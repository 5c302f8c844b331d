/*
 * Answers what a unit asks during a render call: its channel, the time and mix, its textures, and
 * each deck's media and audio values. The renderer writes the slot, rect, parameters and textures
 * into the public fields first, and the methods combine these with the lent attribute objects.
 * Channels 0 and 1 are the decks; for a higher channel the media and audio queries combine both
 * decks. A lent object that is null gives zero, null or an empty answer.
 */
#include "render/InternalRenderData.h"

#include "render/TextureInfo.h"

#include "render/OpenGLInfo.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

InternalRenderData::InternalRenderData(RenderAttributes* renderAttributes, SupportedInputs* supportedInputs)
    : _renderAttributes(renderAttributes), _supportedInputs(supportedInputs)
{
}

// The argument is ignored: the answer describes the slot being drawn, held in _slot. Effect slots
// 0 and 1 map to channels 0 and 1; a later slot, or a call outside an effect slot, gives 2.
uint32_t InternalRenderData::channelForSlot(uint32_t) const
{
    if (!_isEffectSlot) return 2;
    return _slot < 2 ? _slot : 2;
}

// Swaps 0 and 1 for an effect slot. Channel 2 has no opposite and comes back as 2, as does any
// channel outside an effect slot.
uint32_t InternalRenderData::oppositeChannel(uint32_t channel) const
{
    if (!_isEffectSlot) return 2;
    if (channel == 0) return 1;
    if (channel == 1) return 0;
    return 2;
}

double InternalRenderData::renderTime() const
{
    return _renderAttributes ? _renderAttributes->transitionAttributes()->renderTime : 0.0;
}

double InternalRenderData::mix() const
{
    return _renderAttributes ? _renderAttributes->transitionAttributes()->mix : 0.0;
}

double InternalRenderData::parameter(uint32_t index) const
{
    // Both limits matter: _numParameters is a public field, and the array holds two values
    // whatever the count says.
    return index < _numParameters && index < 2 ? _parameters[index] : 0.0;
}

uint32_t InternalRenderData::bindTexture(uint32_t index)
{
    if (index < _numTextures && index < 2) BindTextureInfo(&_texuteInfo[index]);
    return 0;
}

void InternalRenderData::unbindTexture(uint32_t index)
{
    if (index < _numTextures && index < 2) glBindTexture(_texuteInfo[index].target, 0);
}

int32_t InternalRenderData::textureID(uint32_t index) const
{
    return index < _numTextures && index < 2 ? int32_t(_texuteInfo[index].name) : 0;
}

int32_t InternalRenderData::textureTarget(uint32_t index) const
{
    return index < _numTextures && index < 2 ? int32_t(_texuteInfo[index].target) : 0;
}

// With two textures the index itself is the channel. A single texture belongs to the slot being
// drawn, so index 0 in effect slot 1 gives channel 1.
uint32_t InternalRenderData::channelForTexture(uint32_t index) const
{
    if (index >= _numTextures) return 0;
    if (_numTextures == 2) return index;
    return channelForSlot(_slot);
}

uint32_t InternalRenderData::holdChannel() const
{
    return _renderAttributes ? _renderAttributes->transitionAttributes()->holdIndex : 0;
}

uint32_t InternalRenderData::cutChannel() const
{
    return _renderAttributes ? _renderAttributes->transitionAttributes()->cutIndex : 0;
}

void InternalRenderData::helperClearBackground()
{
    glClearColor(0.0f, 0.0f, 0.0f, GetOpenGLInfo()->clearAlpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour is lasting GL state, so it goes back to opaque black for later clears that
    // set none.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void InternalRenderData::renderDefaultGLQuad(const PluginRect& textureRect, const PluginRect& vertexRect) const
{
    RenderTexturedQuad(textureRect, vertexRect);
}

void InternalRenderData::helperRenderTextureTarget(uint32_t index)
{
    if (textureID(index) == 0) return;
    bindTexture(index);
    glPushMatrix();
    // The same rect serves as texture and vertex coordinates, so one texel falls on one unit of
    // the drawing.
    renderDefaultGLQuad(_rect, _rect);
    unbindTexture(index);
    glPopMatrix();
}

double InternalRenderData::mediaPosition(uint32_t channel) const
{
    if (!_renderAttributes) return 0.0;
    if (channel < 2) {
        const RenderChannelAttributes* deck = _renderAttributes->channelAttributes(channel);
        return deck ? deck->mediaTime : 0.0;
    }
    // Any channel above 1 gets the plain average of both decks, whatever the mix: positions 10 and
    // 20 give 15.
    const RenderChannelAttributes* a = _renderAttributes->channelAttributes(0);
    const RenderChannelAttributes* b = _renderAttributes->channelAttributes(1);
    return a && b ? (a->mediaTime + b->mediaTime) * 0.5 : 0.0;
}

double InternalRenderData::mediaVelocity(uint32_t channel) const
{
    if (!_renderAttributes) return 0.0;
    if (channel < 2) {
        const RenderChannelAttributes* deck = _renderAttributes->channelAttributes(channel);
        return deck ? deck->velocity : 0.0;
    }
    const RenderChannelAttributes* a = _renderAttributes->channelAttributes(0);
    const RenderChannelAttributes* b = _renderAttributes->channelAttributes(1);
    return a && b ? (double(a->velocity) + double(b->velocity)) * 0.5 : 0.0;
}

// A deck's own spectrum is returned as a pointer into the inputs. For a channel past the decks the
// bands are blended by the mix into the member buffer, which the next such call overwrites.
const float* InternalRenderData::audioSpectrum(uint32_t channel)
{
    if (!_supportedInputs) return nullptr;
    if (channel < _supportedInputs->numChannels()) {
        const SupportedChannelInputs* inputs = _supportedInputs->channelInputs(channel);
        return inputs ? inputs->_audioSpectrum.data() : nullptr;
    }
    const SupportedChannelInputs* a = _supportedInputs->channelInputs(0);
    const SupportedChannelInputs* b = _supportedInputs->channelInputs(1);
    if (_supportedInputs->numChannels() < 2 || !a || !b) return nullptr;
    const double crossfade = mix();
    for (size_t band = 0; band < _audioSpectrumTempBuffer.size(); ++band) {
        // At mix 0.25, bands of 0.8 and 0.4 give 0.8 x 0.75 + 0.4 x 0.25 = 0.7.
        _audioSpectrumTempBuffer[band] =
            float(a->_audioSpectrum[band] * (1.0 - crossfade) + b->_audioSpectrum[band] * crossfade);
    }
    return _audioSpectrumTempBuffer.data();
}

double InternalRenderData::audioLevel(uint32_t channel) const
{
    if (!_supportedInputs) return 0.0;
    if (channel < _supportedInputs->numChannels()) {
        const SupportedChannelInputs* inputs = _supportedInputs->channelInputs(channel);
        return inputs ? inputs->_audioLevel : 0.0;
    }
    const SupportedChannelInputs* a = _supportedInputs->channelInputs(0);
    const SupportedChannelInputs* b = _supportedInputs->channelInputs(1);
    if (_supportedInputs->numChannels() < 2 || !a || !b) return 0.0;
    const double crossfade = mix();
    // The same linear weighting as in audioSpectrum: mix 0 gives deck 0's level alone, mix 1 deck
    // 1's.
    return a->_audioLevel * (1.0 - crossfade) + b->_audioLevel * crossfade;
}

float InternalRenderData::beat(uint32_t channel) const
{
    if (!_renderAttributes) return 0.0f;
    if (channel < _renderAttributes->numChannels()) return _renderAttributes->channelAttributes(channel)->beat;
    if (_renderAttributes->numChannels() < 2) return 0.0f;
    // Beats are not blended; the deck with the larger share supplies its own. At mix 0.25 deck 0
    // has 0.75 and is chosen; at exactly 0.5 the test fails and deck 1 is.
    const float shareOfA = 1.0f - float(mix());
    return _renderAttributes->channelAttributes(shareOfA > 0.5f ? 0 : 1)->beat;
}

// Routes a numeric query code to the typed methods above and wraps the result. A code or channel
// that is not a number, an unknown code and a missing spectrum all give an empty object.
PluginObject InternalRenderData::extendedQuery(const PluginObject& code, const PluginObject& channelObject)
{
    if (!code.isNumber() || !channelObject.isNumber()) return {};
    const uint32_t channel = uint32_t(channelObject.numberValue());
    switch (uint32_t(code.numberValue())) {
        case kExtendedQueryAudioLevel:
            return PluginObject::number(audioLevel(channel));
        case kExtendedQueryAudioSpectrum: {
            const float* bands = audioSpectrum(channel);
            if (!bands) return {};
            // The eight floats are copied and widened, so the answer stays valid when the blend
            // buffer is overwritten.
            return PluginObject::numberArray(std::vector<double>(bands, bands + 8));
        }
        case kExtendedQueryBeat:
            return PluginObject::number(beat(channel));
        case kExtendedQueryClearColour:
            return PluginObject::colour({0, 0, 0, 1});
        case kExtendedQueryVelocity:
            return PluginObject::number(mediaVelocity(channel));
        default:
            return {};
    }
}

}  // namespace prasket
