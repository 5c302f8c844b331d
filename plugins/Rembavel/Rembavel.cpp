// Rembavel: three vertical panels of the picture (lows, mids, highs of the audio spectrum) that
// shrink and grow with their sections. Parameter 1 is the gain, parameter 2 a threshold added to
// every section.
#include "kit/BandPanels.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class RembavelPlugin : public BandPanelsEffect {
public:
    explicit RembavelPlugin(PluginInitData* initData) : BandPanelsEffect(initData, 3) {}
};

const PluginClass kClass = effectClass<RembavelPlugin, 2, 0x100>(
    "RembavelPlugin", [] { return std::string("Rembavel"); }, halfDefaults);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
