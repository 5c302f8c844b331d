// Istravon: the two decks' pictures slide horizontally in time with the beat, one picture width
// per step, and come to rest on the held deck when the crossfader does. The parameter sets the
// direction (left below 0.5, right from 0.5) and the speed (a step per beat at the ends of its
// range, per two beats in the middle).
#include "kit/BeatMovement.h"

namespace {

using namespace prasket;
using namespace prasket::bundle;

const PluginClass kClass = transitionClass<ScrollTransition, 1, 288, ScrollTransition::Axis::Horizontal>(
    "IstravonPlugin", [] { return std::string("Istravon"); }, [](uint32_t index) { return index == 0 ? 0.625 : 0.0; });

}  // namespace

PRASKET_BUNDLE_PRINCIPAL_CLASS(kClass)
