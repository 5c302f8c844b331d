// Rostivane: the picture is cut into 3 to 9 horizontal rows, each a square prism rolling about
// the vertical axis from the outgoing to the incoming picture, neighbours in opposite
// directions; the rows spread apart in the middle of the fader travel. Parameter 1 sets the
// row count.
#include "kit/RollingPrisms.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class RostivanePlugin : public TransitionUnit {
public:
    explicit RostivanePlugin(PluginInitData*) : TransitionUnit(View::OwnWithDepth) {}
    void renderTransition(PluginRenderData* data) override
    {
        if (data) renderRollingPrisms(*data, PrismSlices::Rows);
    }
};

const PluginClass kClass = transitionClass<RostivanePlugin, 1, 0x100>(
    "RostivanePlugin", [] { return std::string("Rostivane"); }, [](uint32_t) { return 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
