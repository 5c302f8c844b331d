// Nessavar: the incoming picture is uncovered by 1 to 8 pie segments that sweep clockwise around
// the centre, starting at 12 o'clock. Parameter 1 sets the segment count.
#include <array>
#include <cmath>

#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class NessavarPlugin : public TransitionUnit {
public:
    explicit NessavarPlugin(PluginInitData* initData)
    {
        // The corners' angles seen from the centre, from straight up, clockwise: top right,
        // bottom right, bottom left, top left.
        const PluginRect r = initData->rect();
        const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        const std::array<std::array<float, 2>, 4> corners = {
            {{r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}, {r.x, r.y + r.height}}};
        for (size_t i = 0; i < 4; ++i) {
            _cornerAngles[i] = float(std::atan2(corners[i][0] - cx, corners[i][1] - cy) * 180.0 / M_PI);
            if (i >= 2) _cornerAngles[i] += 360.0f;
        }
        _maxAngle = std::min(_cornerAngles[1] - _cornerAngles[0], _cornerAngles[2] - _cornerAngles[1]);
    }

    void renderTransition(PluginRenderData* data) override
    {
        if (!data || drawRestingDeck(*data)) return;
        const PluginRect r = data->rect();
        const float m = float(data->mix());
        const int segments = int(unitParameter(*data, 0) * 7.99 + 1.0);
        data->helperRenderTextureTarget(0);
        data->bindTexture(1);
        for (int i = 0; i < segments; ++i) {
            const float start = float(i) * 360.0f / float(segments);
            const float end = start + (float(i + 1) * 360.0f / float(segments) - start) * m;
            renderFromAngle(start, end, r);
        }
        data->unbindTexture(1);
    }

private:
    // One polygon per span of at most _maxAngle, so that each holds at most one corner.
    void renderFromAngle(float from, float to, const PluginRect& r) const
    {
        float until = to;
        if (to - from > _maxAngle) {
            renderFromAngle(from + _maxAngle, to, r);
            until = from + _maxAngle;
        }
        glBegin(GL_POLYGON);
        vertex(r.x + r.width / 2, r.y + r.height / 2);
        insertPointAtAngle(from, r);
        insertCornerFromAngle(from, until, r);
        insertPointAtAngle(until, r);
        glEnd();
    }

    static void vertex(float x, float y)
    {
        glTexCoord2f(x, y);
        glVertex2f(x, y);
    }

    // Where the ray from the centre at the angle meets the rect's border.
    void insertPointAtAngle(float angle, const PluginRect& r) const
    {
        const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        auto tangent = [](float degrees) { return std::tan(degrees / 360.0f * 2.0f * float(M_PI)); };
        if (angle < _cornerAngles[0])
            vertex(cx + r.height / 2 * tangent(angle), r.y + r.height);
        else if (angle < _cornerAngles[1])
            vertex(r.x + r.width, cy - r.width / 2 * tangent(angle - 90.0f));
        else if (angle < _cornerAngles[2])
            vertex(cx - r.height / 2 * tangent(angle - 180.0f), r.y);
        else if (angle < _cornerAngles[3])
            vertex(r.x, cy + r.width / 2 * tangent(angle - 270.0f));
        else
            vertex(cx + r.height / 2 * tangent(angle - 360.0f), r.y + r.height);
    }

    void insertCornerFromAngle(float from, float to, const PluginRect& r) const
    {
        const std::array<std::array<float, 2>, 4> corners = {
            {{r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}, {r.x, r.y + r.height}}};
        for (size_t i = 0; i < 4; ++i)
            if (_cornerAngles[i] > from && _cornerAngles[i] < to) {
                vertex(corners[i][0], corners[i][1]);
                return;
            }
    }

    std::array<float, 4> _cornerAngles{};
    float _maxAngle = 0;
};

const PluginClass kClass = transitionClass<NessavarPlugin, 1, 0x100>(
    "NessavarPlugin", [] { return std::string("Nessavar"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
