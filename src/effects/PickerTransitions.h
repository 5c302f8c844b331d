// The transitions that show one deck's picture whole and choose which by the frame's transition
// record: Hold, Cut, Stay and Stay Reverse by the indexes the frame loop keeps, Switch by the
// crossfader, Background by a fixed channel, and Strobe by the crossfader and the render time.
//
// Used only on the thread that drives the renderer, with its GL context current.
#pragma once

#include <cstdint>

#include "effects/BuiltInTransition.h"

namespace prasket {

class PickerTransition : public BuiltInTransition {
public:
    using BuiltInTransition::BuiltInTransition;
    // Draws the picked texture with depth writes off and blending off; nothing without a record.
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

protected:
    // True for texture 2 (deck B), false for texture 1 (deck A).
    virtual bool picksSecond(const RenderTransitionAttributes& attributes) = 0;
};

// The deck the crossfader last reached fully.
class HoldTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override { return attributes.holdIndex != 0; }
};

// The deck the crossfader is heading for, as soon as it leaves the other end.
class CutTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override { return attributes.cutIndex != 0; }
};

// The deck on the side of the middle where the smoothed crossfader is.
class StayTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override { return attributes.stayIndex != 0; }
};

class StayReverseTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override { return attributes.stayIndex == 0; }
};

// Deck A below the middle of the crossfader, deck B from the middle on.
class SwitchTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override;
};

// Always one deck, whatever the crossfader: channel 0 shows texture 1, any other texture 2.
class BackgroundTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;
    void setChannel(uint32_t channel) { _channel = channel; }

protected:
    bool picksSecond(const RenderTransitionAttributes&) override { return _channel != 0; }

private:
    uint32_t _channel = 0;
};

// Near either end of the crossfader the deck at that end; in between the decks alternate, one
// change per 0.05 s at value 0 up to one per 0.5 s at value 1. The shown deck and the time of
// the last change carry over from frame to frame and across selections.
class StrobeTransition : public PickerTransition {
public:
    using PickerTransition::PickerTransition;

protected:
    bool picksSecond(const RenderTransitionAttributes& attributes) override;

private:
    int32_t _currentTextureIndex = 0;
    double _lastStrobeTime = 0.0;
};

}  // namespace prasket
