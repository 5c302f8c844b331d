/*
 * Moves two deck pictures through a two-step cycle driven by the beat. Each frame renderTransition
 * scales the beat by the subclass's speed and lets advance update the slot's record. It then draws
 * either the held deck at rest or the moving pair through drawMoving. The record carries the
 * previous beat from frame to frame, because the stop is detected by comparing two successive
 * cycle positions.
 */
#include "kit/BeatMovement.h"

#include <cmath>

namespace prasket::bundle {

namespace {

// The position in the two-step cycle, 0 <= p < 2, also for negative beats.
float cyclePosition(double scaledBeat)
{
    // fmod keeps the sign of its input, so a scaled beat of -0.5 gives -0.5 and becomes 1.5 below.
    const float t = std::fmod(float(scaledBeat), 2.0f);
    return t < 0 ? t + 2 : t;
}

}  // namespace

BeatMovementTransition::BeatMovementTransition(PluginInitData* initData)
    : _movementInfo(initData ? initData->numSlots() : 0)
{
}

void BeatMovementTransition::beginUsingSlot(uint32_t slot)
{
    // A fresh record is settled and marked for reset, so the next frame takes its leading deck
    // from the hold channel.
    if (slot < _movementInfo.size()) _movementInfo[slot] = MovementInfo{};
}

BeatMovementTransition::Step BeatMovementTransition::advance(MovementInfo& info, uint32_t holdChannel,
                                                             uint32_t cutChannel, float scaledBeat)
{
    const int32_t hold = int32_t(deckOf(holdChannel));
    const bool crossfading = deckOf(holdChannel) != deckOf(cutChannel);
    if (info.firstFrame) {
        info.firstFrame = false;
        info.spare = 0;
        info.leadingChannel = hold;
    }
    // A crossfade that starts from rest leads with the deck that was on screen.
    if ((info.settled && crossfading) || info.reset) {
        info.reset = false;
        info.spare = 0;
        info.leadingChannel = hold;
    }
    const float p = cyclePosition(scaledBeat);
    if (crossfading) {
        info.settled = false;
    } else if (!info.settled) {
        // Stop at the first frame at which the held deck's picture has come fully into place:
        // the cycle wraps to its start for the leading deck, passes its middle for the other.
        const float q = cyclePosition(info.previousScaledBeat);
        // With the leading deck held, going from 1.9 to 2.1 wraps the position from 1.9 to 0.1 and
        // settles. With the other deck held, going from 0.9 to 1.1 does. Testing for a crossing
        // rather than an exact value catches it between frames.
        info.settled = hold == info.leadingChannel ? (q >= 1 && p < 1) : (q < 1 && p >= 1);
    }
    // Stored only after the crossing test, which needs the value of the frame before.
    info.previousScaledBeat = scaledBeat;

    Step step;
    step.settled = info.settled;
    step.leading = uint32_t(info.leadingChannel);
    step.firstHalf = p < 1;
    step.fraction = step.firstHalf ? p : p - 1;
    return step;
}

void BeatMovementTransition::renderTransition(PluginRenderData* renderData)
{
    if (!renderData) return;
    const uint32_t slot = renderData->slot();
    const std::optional<float> beat = beatOf(renderData);
    // Without a beat the cut channel's picture is shown still and the movement record is left as
    // it was.
    if (!beat || slot >= _movementInfo.size()) {
        renderData->helperRenderTextureTarget(deckOf(renderData->cutChannel()));
        return;
    }
    const PluginRect r = renderData->rect();
    const double parameter = renderData->parameter(0);
    const Step step =
        advance(_movementInfo[slot], renderData->holdChannel(), renderData->cutChannel(), speed(parameter) * *beat);
    if (step.settled)
        drawTexture(renderData, deckOf(renderData->holdChannel()), r, r);
    else
        drawMoving(renderData, r, step, parameter);
}

float ScrollTransition::speed(double parameter) const
{
    // The speed multiplies the beat, so at 0.5 one picture step lasts two beats. Both limits, 0.25
    // and 0.75, belong to the full speed.
    return parameter <= 0.25 || parameter >= 0.75 ? 1.0f : 0.5f;
}

void ScrollTransition::drawMoving(PluginRenderData* renderData, const PluginRect& r, const Step& step,
                                  double parameter) const
{
    const float direction = parameter < 0.5 ? -1.0f : 1.0f;
    const float size = _axis == Axis::Vertical ? r.height : r.width;
    const float moved = direction * step.fraction * size;
    // The entering picture stays exactly one size behind the leaving one, so they meet without a
    // gap: for size 100, direction 1 and fraction 0.25 the offsets are 25 and -75.
    const float behind = direction * (step.fraction * size - size);
    const float leadingOffset = step.firstHalf ? moved : behind;
    const float otherOffset = step.firstHalf ? behind : moved;
    auto offset = [&](float by) {
        return _axis == Axis::Vertical ? PluginRect{r.x, r.y + by, r.width, r.height}
                                       : PluginRect{r.x + by, r.y, r.width, r.height};
    };
    drawTexture(renderData, step.leading, r, offset(leadingOffset));
    drawTexture(renderData, 1 - step.leading, r, offset(otherOffset));
}

}  // namespace prasket::bundle
