/*
 * Each frame takes the captured deck from the cut detector, prunes the queue, copies a captured
 * picture into it, draws the base picture and then has the bundle draw the queued copies over it.
 * The queue exists from slot begin to slot end; without one the frame still draws its base
 * picture.
 */
#include "kit/CutTransition.h"

namespace prasket::bundle {

void drawBasePicture(PluginRenderData* renderData, int captured)
{
    const PluginRect r = renderData->rect();
    glPushMatrix();
    // A negative index means that this frame had no capture.
    drawTexture(renderData, captured >= 0 ? uint32_t(captured) : deckOf(renderData->cutChannel()), r, r);
    glPopMatrix();
}

FrameQueueTransition::FrameQueueTransition(PluginInitData* initData)
    : _frameQueueSize(initData ? initData->size() : PluginSize{})
{
}

void FrameQueueTransition::beginUsingSlot(uint32_t)
{
    if (!_frameQueue) _frameQueue = std::make_unique<FrameQueue>(_frameQueueSize.width, _frameQueueSize.height);
    _frameQueue->beginUsingQueue();
    _cuts.reset();
}

void FrameQueueTransition::endUsingSlot(uint32_t)
{
    if (_frameQueue) _frameQueue->endUsingQueue();
    _frameQueue.reset();
}

void FrameQueueTransition::renderTransition(PluginRenderData* renderData)
{
    if (!renderData || !canDraw()) return;
    const PluginRect r = renderData->rect();
    const double time = renderData->renderTime();
    const int captured = _cuts.detect(renderData->holdChannel(), renderData->cutChannel());
    if (_frameQueue) {
        // At time 12.0 the copies stamped from 11.0 to 12.0 can stay. When the render time has
        // jumped back before the newest stamp, the whole queue goes.
        _frameQueue->cleanUpFrames(time, time - 1.0);
        const GLuint texture = captured >= 0 ? GLuint(renderData->textureID(uint32_t(captured))) : 0;
        // A deck without a picture leaves nothing to animate away.
        if (texture != 0) {
            const KitRect rect{r.x, r.y, r.width, r.height};
            _frameQueue->queueFrame(texture, GLenum(renderData->textureTarget(uint32_t(captured))), rect, rect, time);
        }
    }
    drawBasePicture(renderData, captured);
    if (_frameQueue && _frameQueue->numTexturesBuffered() > 0) drawQueued(renderData, *_frameQueue);
}

}  // namespace prasket::bundle
