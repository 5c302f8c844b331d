/*
 * Copies and compares the sampler's frame records by naming their fields one by one, so whatever
 * is not named stays with its own object. The channel container adds no field logic of its own: it
 * walks its channels in order and hands each pair to the channel's copy or equality test. Its
 * count is fixed at construction and bounds the lookups and both loops.
 */
#include "render/RenderSampleAttributes.h"

#include "render/InternalAssertion.h"

namespace prasket {

void RenderSampleAttributes::copySampleAttributesFrom(const RenderSampleAttributes* other)
{
    if (!other) return;
    // A field added to the class takes part only when named both here and in the equality test
    // below; named in one alone, copies and comparisons would disagree.
    _mix = other->_mix;
    _outputChannel = other->_outputChannel;
}

bool RenderSampleAttributes::isEqualToRenderSampleInputs(const RenderSampleAttributes* other) const
{
    return other && _mix == other->_mix && _outputChannel == other->_outputChannel;
}

void RenderSampleChannelAttributes::copyRenderSampleChannelAttributesFrom(const RenderSampleChannelAttributes* other)
{
    if (!other) return;
    _mediaTime = other->_mediaTime;
    _display = other->_display;
    _compositionMode = other->_compositionMode;
    _useAlpha = other->_useAlpha;
    _scale = other->_scale;
    _offsetX = other->_offsetX;
    _offsetY = other->_offsetY;
}

bool RenderSampleChannelAttributes::isEqualToRenderSampleChannelAttributes(
    const RenderSampleChannelAttributes& other) const
{
    // The floating-point fields are compared exactly, without a tolerance, so the smallest
    // movement counts as a change; a NaN in one of them makes a record unequal even to itself.
    return _mediaTime == other._mediaTime && _display == other._display && _compositionMode == other._compositionMode &&
           _useAlpha == other._useAlpha && _scale == other._scale && _offsetX == other._offsetX &&
           _offsetY == other._offsetY;
}

// The array is sized from the narrowed count, not from the capacity, so the two agree: -3 gives 0
// channels, 8 gives 8, and 300 wraps to 44.
RenderSampleChannelsAttributes::RenderSampleChannelsAttributes(int32_t capacity)
    : _numChannels(static_cast<uint8_t>(capacity > 0 ? capacity : 0))
{
    if (_numChannels != 0) {
        _renderSampleChannelAttributes = std::make_unique<RenderSampleChannelAttributes[]>(_numChannels);
    }
}

RenderSampleChannelAttributes* RenderSampleChannelsAttributes::sampleChannelAttributes(uint32_t index)
{
    // Without channels no index passes this test, so the null array is not touched.
    return index < _numChannels ? &_renderSampleChannelAttributes[index] : nullptr;
}

const RenderSampleChannelAttributes* RenderSampleChannelsAttributes::sampleChannelAttributes(uint32_t index) const
{
    return index < _numChannels ? &_renderSampleChannelAttributes[index] : nullptr;
}

void RenderSampleChannelsAttributes::copySampleChannelsAttributesFrom(const RenderSampleChannelsAttributes* other)
{
    if (!other) return;
    // This must come before the loop, which indexes both arrays by this object's count.
    if (other->_numChannels != _numChannels) {
        failInternalAssertion("RenderSampleChannelsAttributes::copySampleChannelsAttributesFrom",
                              "Error: Number of sample channels does not match.");
    }
    for (uint32_t channel = 0; channel < _numChannels; ++channel) {
        _renderSampleChannelAttributes[channel].copyRenderSampleChannelAttributesFrom(
            &other->_renderSampleChannelAttributes[channel]);
    }
}

bool RenderSampleChannelsAttributes::isEqualToRenderSampleChannelsAttributes(
    const RenderSampleChannelsAttributes* other) const
{
    if (!other || other->_numChannels != _numChannels) return false;
    for (uint32_t channel = 0; channel < _numChannels; ++channel) {
        if (!_renderSampleChannelAttributes[channel].isEqualToRenderSampleChannelAttributes(
                other->_renderSampleChannelAttributes[channel])) {
            return false;
        }
    }
    return true;
}

}  // namespace prasket
