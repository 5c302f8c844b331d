// The flat strip switch of Gentavor and Essomire: black gaps fade in between the strips of the
// outgoing picture, the strips switch one symmetric pair at a time to the incoming picture, and
// the gaps fade out over the complete incoming picture.
#pragma once

#include "kit/TransitionKit.h"

namespace prasket::bundle {

enum class StripOrder { CentreOutward, OutsideIn };

void renderGapStrips(PluginRenderData& data, StripOrder order);

}  // namespace prasket::bundle
