// Jorvessa: at every cut the leaving deck's picture splits along a diagonal into two triangles
// that swing away about opposite corners like a pair of doors, uncovering the incoming deck. A
// cut away from deck A splits from top-left to bottom-right, one away from deck B along the other
// diagonal. The parameter sets how long the swing lasts (0.5 s to 3 s). The triangles show the
// leaving deck's live picture.
#include <cmath>
#include <memory>
#include <vector>

#include "kit/CutTransition.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

struct CutObject {
    uint32_t channel = 0;
    double startTime = 0;
    double endTime = 0;
};

// One textured triangle of the rectangle (at the origin) turned about one of its corners by the
// angle; texture coordinates equal vertex coordinates. Kinds 0 and 3 lie below and above the
// diagonal from top-left to bottom-right, kinds 1 and 2 above and below the other one.
void glTriangle(const PluginRect& r, float angle, int kind)
{
    struct Triangle {
        float corners[3][2];  // fractions of the width and height
        float pivot[2];
        float turn;
    };
    static const Triangle kTriangles[4] = {
        {{{0, 1}, {1, 0}, {0, 0}}, {0, 1}, -1},
        {{{0, 0}, {0, 1}, {1, 1}}, {0, 0}, 1},
        {{{0, 0}, {1, 1}, {1, 0}}, {1, 1}, 1},
        {{{0, 1}, {1, 1}, {1, 0}}, {1, 0}, -1},
    };
    if (kind < 0 || kind > 3) return;
    const Triangle& triangle = kTriangles[kind];
    const float px = triangle.pivot[0] * r.width, py = triangle.pivot[1] * r.height;
    glPushMatrix();
    glTranslatef(px, py, 0);
    glRotatef(triangle.turn * angle, 0, 0, 1);
    glTranslatef(-px, -py, 0);
    glBegin(GL_TRIANGLES);
    for (const auto& corner : triangle.corners) {
        const float x = r.x + corner[0] * r.width, y = r.y + corner[1] * r.height;
        glTexCoord2f(x, y);
        glVertex2f(x, y);
    }
    glEnd();
    glPopMatrix();
}

class JorvessaPlugin : public TransitionUnit {
public:
    explicit JorvessaPlugin(PluginInitData* initData)
    {
        const PluginSize size = initData ? initData->size() : PluginSize{};
        _maxAngle = size.height > 0 ? float(std::atan(size.width / size.height) * (360.0 / 6.2831855)) : 0.0f;
    }

    void beginUsingSlot(uint32_t) override
    {
        if (!_cutQueue) _cutQueue = std::make_unique<std::vector<CutObject>>();
        _cuts.reset();
    }
    void endUsingSlot(uint32_t) override { _cutQueue.reset(); }

    void renderTransition(PluginRenderData* renderData) override
    {
        if (!renderData) return;
        const PluginRect r = renderData->rect();
        const double time = renderData->renderTime();
        const int captured = _cuts.detect(renderData->holdChannel(), renderData->cutChannel());
        const double duration = renderData->parameter(0) * 2.5 + 0.5;
        if (_cutQueue) {
            cleanUpCutQueue(*_cutQueue, time);
            if (captured >= 0) _cutQueue->push_back({uint32_t(captured), time, time + duration});
        }
        drawBasePicture(renderData, captured);
        if (!_cutQueue || _cutQueue->empty()) return;

        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glDepthMask(GL_FALSE);
        for (auto cut = _cutQueue->rbegin(); cut != _cutQueue->rend(); ++cut) {
            if (!(cut->startTime < time)) continue;
            const double span = cut->endTime - cut->startTime;
            const double progress = (time - cut->startTime) / (span > 0 ? span : 1.0);
            const float angle = float(progress * _maxAngle);
            renderData->bindTexture(cut->channel);
            glTriangle(r, angle, cut->channel == 0 ? 0 : 1);
            glTriangle(r, angle, cut->channel == 0 ? 3 : 2);
            renderData->unbindTexture(cut->channel);
        }
        glDepthMask(depthWrites);
    }

private:
    // Drops the cuts that ended before the time or start after it.
    static void cleanUpCutQueue(std::vector<CutObject>& queue, double time)
    {
        std::erase_if(queue, [time](const CutObject& cut) { return cut.endTime < time || cut.startTime > time; });
    }

    float _maxAngle = 0;
    CutDetector _cuts;
    std::unique_ptr<std::vector<CutObject>> _cutQueue;
};

const PluginClass kClass = transitionClass<JorvessaPlugin, 1, 256>(
    "JorvessaPlugin", [] { return std::string("Jorvessa"); }, [](uint32_t index) { return index == 0 ? 0.6 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
