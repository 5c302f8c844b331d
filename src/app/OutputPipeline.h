// The size the output frame is drawn at, as the frame loop renders it and the info window shows
// it: the projection mapping's size while the advanced output is on, else the output's bounds,
// scaled by the output quality. The caller holds the controller's lock.
#pragma once

#include <optional>

#include "app/OutputMathController.h"

namespace prasket {

inline Size outputPipelineSize(const OutputMathController& lockedOutput, Size bounds, std::optional<Size> mapping)
{
    return lockedOutput.calculateOutputDimensions(mapping ? *mapping : bounds);
}

}  // namespace prasket
