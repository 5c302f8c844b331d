// Quintarre: eight vertical panels of the picture, one per band of the audio spectrum, that
// shrink and grow with their bands. Parameter 1 is the gain, parameter 2 a threshold added to
// every band.
#include "kit/BandPanels.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

class QuintarrePlugin : public BandPanelsEffect {
public:
    explicit QuintarrePlugin(PluginInitData* initData) : BandPanelsEffect(initData, 8) {}
};

const PluginClass kClass = effectClass<QuintarrePlugin, 2, 0x100>(
    "QuintarrePlugin", [] { return std::string("Quintarre"); }, halfDefaults);

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
