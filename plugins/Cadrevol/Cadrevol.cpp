// Cadrevol: the incoming picture is added to the outgoing one at rising strength until both show
// in full at the middle, then the outgoing one is taken away.
#include "kit/TransitionKit.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class CadrevolPlugin : public TransitionUnit {
public:
    explicit CadrevolPlugin(PluginInitData*) {}

    void renderTransition(PluginRenderData* data) override
    {
        if (!data) return;
        const PluginRect r = data->rect();
        const float m = float(data->mix());
        const bool second = m > 0.5f;
        const uint32_t base = second ? 1 : 0;
        const float strength = second ? 2.0f * (1.0f - m) : 2.0f * m;
        glPushMatrix();
        drawTexture(data, base, r, r);
        {
            BlendingOn blending;
            glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
            glBlendColor(1.0f, 1.0f, 1.0f, strength);
            drawTexture(data, 1 - base, r, r);
        }
        glPopMatrix();
    }
};

const PluginClass kClass = transitionClass<CadrevolPlugin, 0, 0x100>(
    "CadrevolPlugin", [] { return std::string("Cadrevol"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
