// Fennisk: both decks side by side, deck A in the left half and deck B in the right, each the
// centred part of its picture (the parameter zooms it: the whole picture at half size at 0, the
// half filled at 1). The deck the crossfader has left behind is dimmed to 40 %. When the held
// deck changes, the half that was held is copied and swings away about its outer edge like a
// door, in perspective, for one second.
#include <cmath>
#include <memory>

#include "kit/FrameQueue.h"
#include "kit/TransitionFrame.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

KitRect kitRect(const PluginRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

class FenniskPlugin : public TransitionUnit {
public:
    explicit FenniskPlugin(PluginInitData* initData)
    {
        const PluginSize size = initData ? initData->size() : PluginSize{};
        _frameQueueSize = {std::round(size.width / 2), size.height};
    }

    void beginUsingSlot(uint32_t) override
    {
        for (std::unique_ptr<FrameQueue>* queue : {&_frameQueueL, &_frameQueueR}) {
            if (!*queue) *queue = std::make_unique<FrameQueue>(_frameQueueSize.width, _frameQueueSize.height);
            (*queue)->beginUsingQueue();
        }
        _cuts.reset();
    }
    void endUsingSlot(uint32_t) override
    {
        for (std::unique_ptr<FrameQueue>* queue : {&_frameQueueL, &_frameQueueR}) {
            if (*queue) (*queue)->endUsingQueue();
            queue->reset();
        }
    }

    void renderTransition(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const Halves halves = drawBasePicture(renderData);
        const double time = renderData->renderTime();
        const int captured = _cuts.detectHoldChange(renderData->holdChannel(), renderData->cutChannel());
        for (std::unique_ptr<FrameQueue>* queue : {&_frameQueueL, &_frameQueueR})
            if (*queue) (*queue)->cleanUpFrames(time, time - 1.0);
        FrameQueue* queue = captured == 0 ? _frameQueueL.get() : captured == 1 ? _frameQueueR.get() : nullptr;
        const GLuint texture = captured >= 0 ? GLuint(renderData->textureID(uint32_t(captured))) : 0;
        if (queue && texture != 0) {
            // The copy keeps the half's place within its half of the output, so that a fresh
            // copy lies exactly over the live half.
            PluginRect v = captured == 0 ? halves.left : halves.right;
            v.x -= captured == 0 ? halves.leftOrigin : halves.rightOrigin;
            queue->queueFrame(texture, GLenum(renderData->textureTarget(uint32_t(captured))), kitRect(halves.texture),
                              kitRect(v), time);
        }
        if ((_frameQueueL && _frameQueueL->numTexturesBuffered() > 0) ||
            (_frameQueueR && _frameQueueR->numTexturesBuffered() > 0))
            drawQueuedHalves(time);
    }

private:
    struct Halves {
        PluginRect texture, left, right;
        float leftOrigin, rightOrigin;
    };

    static Halves drawBasePicture(PluginRenderData* renderData)
    {
        const PluginRect r = renderData->rect();
        const float zoom = float(0.5 + 0.5 * renderData->parameter(0));
        const PluginRect left{r.x, r.y, r.width / 2, r.height};
        const PluginRect right{left.x + r.width / 2, left.y, left.width, left.height};
        Halves halves;
        halves.left = zoomCenterCropRect(r, zoom, left);
        halves.right = zoomCenterCropRect(r, zoom, right);
        halves.leftOrigin = left.x;
        halves.rightOrigin = right.x;
        const float aspect = halves.left.height > 0 ? halves.left.width / halves.left.height : 0;
        halves.texture = zoomCenterCropRect({r.x, r.y, aspect * r.height, r.height}, 1.0f, r);
        if (zoom < 1) renderData->helperClearBackground();

        glPushMatrix();
        SavedBlendState saved;
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
        const double mix = renderData->mix();
        const float dimA = mix < 1 ? 1.0f : 0.4f, dimB = mix > 0 ? 1.0f : 0.4f;
        glBlendColor(dimA, dimA, dimA, 1);
        drawTexture(renderData, 0, halves.texture, halves.left);
        glBlendColor(dimB, dimB, dimB, 1);
        drawTexture(renderData, 1, halves.texture, halves.right);
        glPopMatrix();
        return halves;
    }

    void drawQueuedHalves(double time)
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        perspectiveOnPlane(20.0, 0.01, 60.0);
        {
            SavedBlendState saved;
            glEnable(GL_BLEND);
            glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
            glBlendColor(1, 1, 1, 1);
            drawSwingingCopies(*_frameQueueL, -1.0f, 0, time);
            drawSwingingCopies(*_frameQueueR, 0.0f, 1, time);
        }
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    void drawSwingingCopies(const FrameQueue& queue, float offsetX, int channel, double time) const
    {
        const PluginRect t{0, 0, _frameQueueSize.width, _frameQueueSize.height};
        const PluginRect v{offsetX, -1, 1, 2};
        for (uint32_t i = 0; i < queue.numTexturesBuffered(); ++i) {
            GLuint texture = 0;
            if (!queue.textureIDForIndex(i, &texture)) continue;
            const double age = time - queue.frameTimeForIndex(i);
            glPushMatrix();
            renderTexture(texture, float(90.0 * age), t, v, channel, float(age));
            glPopMatrix();
        }
    }

    // The copy turned about its outer edge by the angle, away from the viewer, and moved toward
    // the viewer by twice the progress.
    static void renderTexture(GLuint texture, float angle, const PluginRect& t, const PluginRect& v, int channel,
                              float progress)
    {
        glPushMatrix();
        bindLinearClamped(GL_TEXTURE_RECTANGLE, texture);
        const float pivotX = channel == 0 ? v.x : v.x + v.width, pivotY = v.y + v.height / 2;
        glTranslatef(pivotX, pivotY, 2 * progress);
        glRotatef(channel == 0 ? angle : -angle, 0, 1, 0);
        glTranslatef(-pivotX, -pivotY, 0);
        glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glPopMatrix();
    }

    PluginSize _frameQueueSize;
    CutDetector _cuts;
    std::unique_ptr<FrameQueue> _frameQueueL;
    std::unique_ptr<FrameQueue> _frameQueueR;
};

const PluginClass kClass = transitionClass<FenniskPlugin, 1, 256>(
    "FenniskPlugin", [] { return std::string("Fennisk"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
