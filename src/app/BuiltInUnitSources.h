// The renderer's unit sources as the program fills them: the built-in effect, transition and
// blend-mode units, the passes outside the effect slots, the composition units, the sampler's
// composition units and the overlay effect units. Plug-in groups are the caller's to add.
//
// Called on the main thread before the renderer's stages are made; the table it returns is
// read-only afterwards.
#pragma once

#include "render/UnitStages.h"

namespace prasket {

UnitSources builtInUnitSources();

}  // namespace prasket
