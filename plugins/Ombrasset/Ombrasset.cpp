// Ombrasset: the picture is cut into 3 to 9 vertical slices, each a square prism rolling about
// the horizontal axis from the outgoing to the incoming picture, neighbours in opposite
// directions; the slices spread apart in the middle of the fader travel. Parameter 1 sets the
// slice count.
#include "kit/RollingPrisms.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class OmbrassetPlugin : public TransitionUnit {
public:
    explicit OmbrassetPlugin(PluginInitData*) : TransitionUnit(View::OwnWithDepth) {}
    void renderTransition(PluginRenderData* data) override
    {
        if (data) renderRollingPrisms(*data, PrismSlices::Columns);
    }
};

const PluginClass kClass = transitionClass<OmbrassetPlugin, 1, 0x100>(
    "OmbrassetPlugin", [] { return std::string("Ombrasset"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
