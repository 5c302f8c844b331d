// Gentavor: black gaps fade in between vertical strips, the strips switch to the incoming picture
// pair by pair from the centre outward, and the gaps fade out. Parameter 1 sets 3 to 11 strips.
#include "kit/GapStrips.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class GentavorPlugin : public TransitionUnit {
public:
    explicit GentavorPlugin(PluginInitData*) {}
    void renderTransition(PluginRenderData* data) override
    {
        if (data) renderGapStrips(*data, StripOrder::CentreOutward);
    }
};

const PluginClass kClass = transitionClass<GentavorPlugin, 1, 0x100>(
    "GentavorPlugin", [] { return std::string("Gentavor"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
