// The beat-stepped transitions: the two decks' pictures move in time with the music instead of
// following the crossfader's position. A cycle of two pictures takes two steps of the beat clock:
// in the first step the leading deck's picture leaves and the other enters, in the second the
// other leaves and the leading one returns. While the crossfader rests at one end the held deck's
// picture stands still; once a crossfade starts the pictures cycle, and when the crossfader
// comes to rest again the motion runs on until the held deck's picture is fully in place.
//
// The base keeps one movement record per slot and decides, frame by frame, whether the picture
// is settled and where in the cycle it stands; the bundle draws the moving pictures. Everything
// runs inside the host's plug-in calls with its GL context current.
#pragma once

#include <vector>

#include "kit/TransitionFrame.h"

namespace prasket::bundle {

struct MovementInfo {
    bool reset = true;
    int32_t leadingChannel = 0;     // the deck whose picture fills the output at a cycle's start
    double spare = 0;               // cleared with the leading channel, otherwise unused
    double previousScaledBeat = 0;  // the speed-scaled beat of the previous frame
    bool settled = true;            // the motion has stopped on the held deck
    bool firstFrame = true;
};

class BeatMovementTransition : public TransitionUnit {
public:
    explicit BeatMovementTransition(PluginInitData* initData);

    void beginUsingSlot(uint32_t slot) override;
    void renderTransition(PluginRenderData* renderData) override;

    // Where the motion stands in this frame.
    struct Step {
        bool settled = true;
        uint32_t leading = 0;   // texture of the leading deck
        bool firstHalf = true;  // the leading picture leaves (else it returns)
        float fraction = 0;     // 0..1 within the half
    };
    // Advances the record by one frame for the hold and cut channels and the speed-scaled beat.
    static Step advance(MovementInfo& info, uint32_t holdChannel, uint32_t cutChannel, float scaledBeat);

protected:
    // Beats per picture step (1 or 0.5) for the parameter.
    virtual float speed(double parameter) const = 0;
    // Draws the moving pictures of the step over the rectangle.
    virtual void drawMoving(PluginRenderData* renderData, const PluginRect& r, const Step& step,
                            double parameter) const = 0;

private:
    std::vector<MovementInfo> _movementInfo;
};

// Both pictures scroll along one axis by one picture size per step: the leaving one out, the
// entering one in behind it. Parameter up to 0.25: toward negative coordinates (down, left) at
// speed 1; below 0.5 the same at speed 0.5; below 0.75 toward positive coordinates at speed 0.5;
// from 0.75 at speed 1.
class ScrollTransition : public BeatMovementTransition {
public:
    enum class Axis { Vertical, Horizontal };
    ScrollTransition(PluginInitData* initData, Axis axis) : BeatMovementTransition(initData), _axis(axis) {}

protected:
    float speed(double parameter) const override;
    void drawMoving(PluginRenderData* renderData, const PluginRect& r, const Step& step,
                    double parameter) const override;

private:
    Axis _axis;
};

}  // namespace prasket::bundle
