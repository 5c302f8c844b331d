/*
 * Resets and copies the mixer state records and keeps one set of them per object. The copying is
 * nested: copyAttributesFrom goes through the channels and the transition, whose copy functions
 * pass their effect slots to CopyRenderEffectAttributes. Fields are copied by name, so a field
 * added to a record is not carried over until its copy function names it as well.
 */
#include "render/RenderAttributes.h"

#include "render/InternalAssertion.h"

namespace prasket {

void InitRenderEffectAttributes(RenderEffectAttributes* record)
{
    if (record) *record = RenderEffectAttributes{};
}

void CopyRenderEffectAttributes(const RenderEffectAttributes* source, RenderEffectAttributes* destination)
{
    if (!source || !destination) return;
    destination->blendMode = source->blendMode;
    destination->mix = source->mix;
    destination->value1 = source->value1;
    destination->value2 = source->value2;
    destination->effectTag = source->effectTag;
}

void InitRenderChannelAttributes(RenderChannelAttributes* record)
{
    if (!record) return;
    *record = RenderChannelAttributes{};
    // The type's initialiser already gives 1.0; this keeps full brightness after a reset even if
    // that default changes.
    record->brightness = 1.0f;
}

void CopyRenderChannelAttributes(const RenderChannelAttributes* source, RenderChannelAttributes* destination)
{
    if (!source || !destination) return;
    destination->mediaTime = source->mediaTime;
    destination->mediaRenderTime = source->mediaRenderTime;
    destination->mix = source->mix;
    destination->brightness = source->brightness;
    destination->velocity = source->velocity;
    destination->oppositeVelocity = source->oppositeVelocity;
    destination->reserved1 = source->reserved1;
    destination->reserved2 = source->reserved2;
    destination->frameBlending = source->frameBlending;
    destination->beat = source->beat;
    CopyRenderEffectAttributes(&source->channelEffect, &destination->channelEffect);
    // The count must match the length of mixerFXEffects in the record: a lower one would leave
    // stale slots in the destination, a higher one would run past the array.
    for (int slot = 0; slot < 10; ++slot) {
        CopyRenderEffectAttributes(&source->mixerFXEffects[slot], &destination->mixerFXEffects[slot]);
    }
}

void InitRenderTransitionAttributes(RenderTransitionAttributes* record)
{
    if (record) *record = RenderTransitionAttributes{};
}

void CopyRenderTransitionAttributes(const RenderTransitionAttributes* source, RenderTransitionAttributes* destination)
{
    if (!source || !destination) return;
    // Unlike the channel copy, this one leaves no field out.
    destination->mix = source->mix;
    destination->transitionTag = source->transitionTag;
    destination->value1 = source->value1;
    destination->holdIndex = source->holdIndex;
    destination->cutIndex = source->cutIndex;
    destination->stayIndex = source->stayIndex;
    destination->renderTime = source->renderTime;
    CopyRenderEffectAttributes(&source->transitionEffect, &destination->transitionEffect);
    destination->sequencerMix = source->sequencerMix;
    for (int row = 0; row < 8; ++row) {
        CopyRenderEffectAttributes(&source->sequencerEffects[row], &destination->sequencerEffects[row]);
    }
}

// The cast keeps the low 8 bits, so a capacity of 300 gives 44 channels. The array below is sized
// from the stored count, not from capacity, so the bounds checks agree with it.
RenderAttributes::RenderAttributes(int32_t capacity) : _numChannels(static_cast<uint8_t>(capacity > 0 ? capacity : 0))
{
    if (_numChannels != 0) {
        // make_unique value-initialises, so each record starts with the defaults of its type
        // (brightness 1.0, everything else 0).
        _renderChannelAttributes = std::make_unique<RenderChannelAttributes[]>(_numChannels);
    }
}

RenderChannelAttributes* RenderAttributes::channelAttributes(uint32_t index)
{
    // Without channels the count is 0 and no index passes, so the null array is not touched.
    return index < _numChannels ? &_renderChannelAttributes[index] : nullptr;
}

const RenderChannelAttributes* RenderAttributes::channelAttributes(uint32_t index) const
{
    return index < _numChannels ? &_renderChannelAttributes[index] : nullptr;
}

void RenderAttributes::copyAttributesFrom(const RenderAttributes* source)
{
    if (!source) return;
    // The loop below indexes both arrays with this object's count, so a source with fewer channels
    // would be read past its end. The check comes before the first write, which keeps the
    // destination whole on a mismatch.
    if (source->_numChannels != _numChannels) {
        failInternalAssertion("RenderAttributes::copyAttributesFrom", "Error: Number of channels does not match.");
    }
    for (uint32_t channel = 0; channel < _numChannels; ++channel) {
        CopyRenderChannelAttributes(&source->_renderChannelAttributes[channel], &_renderChannelAttributes[channel]);
    }
    // Copied even when there are no channels and the loop did nothing.
    CopyRenderTransitionAttributes(&source->_renderTransitionAttributes, &_renderTransitionAttributes);
}

}  // namespace prasket
