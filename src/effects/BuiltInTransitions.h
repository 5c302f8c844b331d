// Puts the built-in transition units (transition tags 1 to 28 and 30) and the blend-mode pass
// into the built-in unit table that the render stages build their units from. Tag 29 and every
// tag without a unit fall to the renderer's default crossfade.
//
// Called once on the main thread at launch, before the display link starts.
#pragma once

namespace prasket {

class BuiltInUnits;

void registerBuiltInTransitions(BuiltInUnits& units);

}  // namespace prasket
