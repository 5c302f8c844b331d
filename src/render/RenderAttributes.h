// The mixer state of one output frame: one RenderChannelAttributes record per deck channel and
// one RenderTransitionAttributes record, each holding its effect slots as RenderEffectAttributes.
//
// The frame loop makes a fresh RenderAttributes per frame on the display-link thread and fills
// the records in place through pointers (the FX sequencer and the mixer FX write their slots
// under their own locks); the renderer reads the fields directly later in the same frame; the
// recorder's writer thread reads objects that the frame loop no longer changes. No lock here.
//
// The records are plain fixed-layout structs: the recorder compares and encodes them field by
// field, so the field order and widths below are part of the recording format. Copy records with
// the Copy... functions, not with C++ assignment: assignment would also overwrite the fields a
// copy must leave alone (a channel's preparedFrames).
#pragma once

#include <cstdint>
#include <memory>

namespace prasket {

// One effect slot; all zero when cleared. A slot with effectTag 0 or mix not above 0 is not drawn.
struct RenderEffectAttributes {
    uint8_t blendMode = 0;   // how the slot's result is laid over its input, 0 "Normal"
    float mix = 0.0f;        // amount of the effect, 0..1
    float value1 = 0.0f;     // first effect parameter, 0..1
    float value2 = 0.0f;     // second effect parameter, 0..1
    uint16_t effectTag = 0;  // effect tag, 0 = no effect

    // Whether the slot draws anything this frame: an effect chosen and mixed in.
    bool runs() const { return effectTag != 0 && mix > 0.0f; }
};

// The state of one deck channel for one frame.
struct RenderChannelAttributes {
    double mediaTime = 0.0;         // media time of the deck's source, seconds
    double mediaRenderTime = 0.0;   // media render time of the deck's source, seconds
    float mix = 0.0f;               // the deck's share of the output
    float brightness = 1.0f;        // level of the deck's picture in its input stage, 1.0 full
    float velocity = 0.0f;          // playback velocity of this deck
    float oppositeVelocity = 0.0f;  // playback velocity of the other deck
    float reserved1 = 0.0f;
    float reserved2 = 0.0f;
    int8_t frameBlending = 0;                   // frame blending wanted for this deck
    RenderEffectAttributes channelEffect;       // the deck's own effect slot
    RenderEffectAttributes mixerFXEffects[10];  // the deck's mixer-FX slots, in slot order
    uint8_t preparedFrames = 0;                 // frames the source prepared this frame (0, 1 or 2); per record
    float beat = 0.0f;                          // the deck's beat value for this frame
};

// How a transition whose picture is a weighted sum of its two pictures weights them, colour and
// alpha apart: picture 1 x (colourA, alphaA) + picture 2 x (colourB, alphaB).
struct CrossfadeWeights {
    float colourA = 1.0f, alphaA = 1.0f, colourB = 0.0f, alphaB = 0.0f;
};

// The transition and the effects on the mix for one frame; all zero when cleared.
struct RenderTransitionAttributes {
    float mix = 0.0f;                            // crossfader, 0 = deck A only, 1 = deck B only
    uint16_t transitionTag = 0;                  // transition tag
    float value1 = 0.0f;                         // the transition's parameter
    uint8_t holdIndex = 0;                       // deck shown by Hold: 0 deck A, other values deck B
    uint8_t cutIndex = 0;                        // deck shown by Cut, same coding
    uint8_t stayIndex = 0;                       // deck shown by Stay, same coding
    double renderTime = 0.0;                     // render time of the frame, seconds
    RenderEffectAttributes transitionEffect;     // the effect on the transition's output
    float sequencerMix = 0.0f;                   // mix of the FX-sequencer stage over the mix
    RenderEffectAttributes sequencerEffects[8];  // the FX-sequencer rows, in row order
};

// Each function does nothing when a record argument is null.
void InitRenderEffectAttributes(RenderEffectAttributes* record);
void CopyRenderEffectAttributes(const RenderEffectAttributes* source, RenderEffectAttributes* destination);
// Clears every field, then sets brightness to 1.0.
void InitRenderChannelAttributes(RenderChannelAttributes* record);
// Copies every field except preparedFrames, which stays the destination's own count.
void CopyRenderChannelAttributes(const RenderChannelAttributes* source, RenderChannelAttributes* destination);
void InitRenderTransitionAttributes(RenderTransitionAttributes* record);
void CopyRenderTransitionAttributes(const RenderTransitionAttributes* source, RenderTransitionAttributes* destination);

class RenderAttributes {
public:
    // The channel count is the capacity when above 0, else 0, kept in 8 bits (a capacity of 256
    // gives no channels): recordings store the count in one byte.
    explicit RenderAttributes(int32_t capacity);
    RenderAttributes(const RenderAttributes&) = delete;
    RenderAttributes& operator=(const RenderAttributes&) = delete;

    uint32_t numChannels() const { return _numChannels; }
    // The channel records in channel order (deck A at 0, deck B at 1); null without channels.
    RenderChannelAttributes* channelAttributesArray() { return _renderChannelAttributes.get(); }
    // Null when the index is not below numChannels().
    RenderChannelAttributes* channelAttributes(uint32_t index);
    const RenderChannelAttributes* channelAttributes(uint32_t index) const;
    RenderTransitionAttributes* transitionAttributes() { return &_renderTransitionAttributes; }
    const RenderTransitionAttributes* transitionAttributes() const { return &_renderTransitionAttributes; }

    // Copies the frame state of `source` into this object's own records (channel records as
    // CopyRenderChannelAttributes does). A null source does nothing; a source with another
    // channel count is a programming error and throws std::logic_error, copying nothing.
    void copyAttributesFrom(const RenderAttributes* source);

private:
    uint8_t _numChannels;
    std::unique_ptr<RenderChannelAttributes[]> _renderChannelAttributes;
    RenderTransitionAttributes _renderTransitionAttributes;
};

}  // namespace prasket
