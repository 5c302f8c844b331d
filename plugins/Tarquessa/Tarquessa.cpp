// Tarquessa: 3 to 12 vertical strips flip about their centre lines one after another from left
// to right, the outgoing picture on their fronts and the incoming one on their backs; about four
// strips turn at once. Parameter 1 sets the strip count.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class TarquessaPlugin : public TransitionUnit {
public:
    explicit TarquessaPlugin(PluginInitData*) : TransitionUnit(View::OwnWithDepth) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect t = data->rect();
        const float m = float(data->mix());
        const uint32_t n = uint32_t(unitParameter(*data, 0) * 9.99 + 3.0);
        const float count = float(n);

        pushSquareView(40.0f);
        data->helperClearBackground();
        glDepthMask(GL_TRUE);  // the host sets depth writes again after the call
        {
            // Each strip's back (texture 1) is its front turned by 180: culling shows one side.
            BackFacesCulled culling;
            const float overlap = 1.5f / count;
            const float sweep = (1.0f + 2.0f * overlap) * m - overlap;
            const float window = 1.0f / count + 2.0f * overlap;
            for (uint32_t i = 0; i < n; ++i) {
                const double centre = (double(i) + 0.5) / count;
                const float start = float(centre - window / 2.0);
                const float end = float(centre + window / 2.0);
                const float angle = start > sweep ? 0.0f
                                    : sweep > end ? 180.0f
                                                  : (sweep - start) / (end - start) * 180.0f;
                const float left = 2.0f * float(i) / count - 1.0f;
                const float right = 2.0f * float(i + 1) / count - 1.0f;
                const float texLeft = t.x + t.width * float(i) / count;
                const float texRight = t.x + t.width * float(i + 1) / count;
                const PluginRect vertexRect{left, -1.0f, right - left, 2.0f};
                const PluginRect textureRect{texLeft, t.y, texRight - texLeft, t.height};
                renderTurnedStrip(*data, 0, angle, textureRect, vertexRect);
                renderTurnedStrip(*data, 1, angle + 180.0f, textureRect, vertexRect);
            }
        }
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<TarquessaPlugin, 1, 0x100>(
    "TarquessaPlugin", [] { return std::string("Tarquessa"); }, [](uint32_t index) { return index == 0 ? 0.25 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
