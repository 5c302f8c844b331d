// The frame of the cut-driven transitions that keep the leaving picture in a frame queue: at
// every cut the picture that leaves the screen is copied into the queue with the render time,
// and for the next second the bundle animates that still copy away over the live pictures.
//
// The base draws the frame's base picture (the leaving picture on the frame of the cut, so the
// cut shows no jump, else the cut deck) and keeps the queue pruned to the last second; the
// bundle draws the queued copies. The queue lives from slot start to slot end. Everything runs
// inside the host's plug-in calls with its GL context current.
#pragma once

#include <memory>

#include "kit/FrameQueue.h"
#include "kit/TransitionFrame.h"

namespace prasket::bundle {

// Draws the captured deck's picture when there was a capture in this frame, else the cut deck's,
// over the whole rectangle.
void drawBasePicture(PluginRenderData* renderData, int captured);

class FrameQueueTransition : public TransitionUnit {
public:
    explicit FrameQueueTransition(PluginInitData* initData);

    void beginUsingSlot(uint32_t slot) override;
    void endUsingSlot(uint32_t slot) override;
    void renderTransition(PluginRenderData* renderData) override;

protected:
    // False when the bundle cannot draw at all (its program did not build).
    virtual bool canDraw() const { return true; }
    // Draws the queued copies, newest first; called only when the queue holds any.
    virtual void drawQueued(PluginRenderData* renderData, const FrameQueue& queue) = 0;

private:
    PluginSize _frameQueueSize;
    CutDetector _cuts;
    std::unique_ptr<FrameQueue> _frameQueue;
};

}  // namespace prasket::bundle
