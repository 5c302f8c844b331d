// Essomire: black gaps fade in between vertical strips, the strips switch to the incoming picture
// pair by pair from the outside in, and the gaps fade out. Parameter 1 sets 3 to 11 strips.
#include "kit/GapStrips.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class EssomirePlugin : public TransitionUnit {
public:
    explicit EssomirePlugin(PluginInitData*) {}
    void renderTransition(PluginRenderData* data) override
    {
        if (data) renderGapStrips(*data, StripOrder::OutsideIn);
    }
};

const PluginClass kClass = transitionClass<EssomirePlugin, 1, 0x120>(
    "EssomirePlugin", [] { return std::string("Essomire"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
