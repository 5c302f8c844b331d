// The sampler's part of one frame: its output level and where it is composited
// (RenderSampleAttributes), and per sampler channel where and how that channel's picture is
// drawn (RenderSampleChannelAttributes, held in order by RenderSampleChannelsAttributes).
//
// The frame loop makes one of each per frame on the display-link thread and the sampler fills
// them; the renderer reads them in the same frame; the recorder drops a snapshot equal to the
// last one it queued and reads the queued ones on its writer thread. No lock.
//
// Copies and equality tests never touch `_renderTime`, nor a channel's `_preparedFrames`,
// which belongs to the frame that prepared it.
#pragma once

#include <cstdint>
#include <memory>

#include "render/TimedEvent.h"

namespace prasket {

class RenderSampleAttributes : public TimedEvent {
public:
    // A null source does nothing.
    void copySampleAttributesFrom(const RenderSampleAttributes* other);
    // A null object is unequal.
    bool isEqualToRenderSampleInputs(const RenderSampleAttributes* other) const;

    float _mix = 0.0f;           // the sampler's output level
    int32_t _outputChannel = 0;  // 0 over deck A, 1 over deck B, 2 over the mix, else nowhere
};

class RenderSampleChannelAttributes : public TimedEvent {
public:
    // A null source does nothing.
    void copyRenderSampleChannelAttributesFrom(const RenderSampleChannelAttributes* other);
    bool isEqualToRenderSampleChannelAttributes(const RenderSampleChannelAttributes& other) const;

    double _mediaTime = 0.0;       // media time of the channel's source, seconds
    int8_t _display = 0;           // the channel is shown this frame
    uint8_t _compositionMode = 0;  // 0 normal, 1-21 the blend mode of that number
    int8_t _useAlpha = 1;          // the source's alpha channel is used
    float _scale = 1.0f;
    float _offsetX = 0.0f;
    float _offsetY = 0.0f;
    uint8_t _preparedFrames = 0;  // frames the sample source prepared this frame
};

class RenderSampleChannelsAttributes : public TimedEvent {
public:
    // The channel count is the capacity when above 0, else 0, kept in 8 bits as recordings store
    // it; one fresh channel object per channel.
    explicit RenderSampleChannelsAttributes(int32_t capacity);

    uint32_t numChannels() const { return _numChannels; }
    // The channels in order; null without channels.
    RenderSampleChannelAttributes* sampleChannelAttributesArray() { return _renderSampleChannelAttributes.get(); }
    // Null when the index is not below numChannels().
    RenderSampleChannelAttributes* sampleChannelAttributes(uint32_t index);
    const RenderSampleChannelAttributes* sampleChannelAttributes(uint32_t index) const;

    // A null source does nothing; a source with another channel count is a programming error
    // and throws std::logic_error, copying nothing.
    void copySampleChannelsAttributesFrom(const RenderSampleChannelsAttributes* other);
    // Null and a different channel count are unequal; otherwise every pair of channels must be.
    bool isEqualToRenderSampleChannelsAttributes(const RenderSampleChannelsAttributes* other) const;

private:
    uint8_t _numChannels;
    std::unique_ptr<RenderSampleChannelAttributes[]> _renderSampleChannelAttributes;
};

}  // namespace prasket
