// The split-cube transitions of Ombrasset and Rostivane: the picture cut into 3 to 9 slices,
// each a square prism that rolls a quarter turn from the outgoing to the incoming picture,
// neighbours in opposite directions. In the middle of the fader travel the slices spread apart
// and the scene backs away, showing the inner side faces the gaps expose.
#pragma once

#include "kit/TransitionKit.h"

namespace prasket::bundle {

// Vertical slices rolling about the horizontal axis, or horizontal rows rolling about the
// vertical axis.
enum class PrismSlices { Columns, Rows };

void renderRollingPrisms(PluginRenderData& data, PrismSlices slices);

// Ease in and out from 0 to 1, 0.5 at 0.5.
double smooth(double x);

// A perspective view in which the area (0, 0, w, h) at depth 0 exactly fills the target.
void setupView(const PluginRect& area);

}  // namespace prasket::bundle
