// Lumbrisk: at every cut the leaving deck's picture breaks into tiles that spin and rush toward
// the viewer for two seconds, added onto the incoming deck and fading out. The parameter sets the
// grid, from 2 x 2 tiles at 0 to 16 x 16 at 1.
#include "kit/ParticleSmash.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

const PluginClass kClass = transitionClass<ParticleSmashTransition, 1, 256, ParticleSmashTransition::Motion::Additive>(
    "LumbriskPlugin", [] { return std::string("Lumbrisk"); }, [](uint32_t index) { return index == 0 ? 0.5 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
