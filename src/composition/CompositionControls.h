// The generated controls of a composition as a recording stores them: 32 slider values (0..1)
// and 32 button states. They map onto the composition's published inputs in the order the file
// lists them, leaving out the well-known inputs the program feeds itself (deck, mix, positions,
// and so on): each boolean input (bool, event) takes the next button, each number input (float,
// long) the next slider, scaled between the input's minimum and maximum; a number input without
// both limits keeps its value but still uses up its slider. Inputs of other types (points,
// colours, pictures, sound) take nothing. Inputs beyond the 32nd of a kind are left alone.
//
// Threads: the thread that drives the composition (its renderer is not shared). Allocates nothing.
#pragma once

namespace prasket {

class IsfRenderer;
class QuartzCompositionInputAttributes;

namespace compositioncontrols {

// Sets the composition's controls from recorded values.
void apply(IsfRenderer& renderer, const QuartzCompositionInputAttributes& values);
// The composition's current control values, the inverse of apply; the channel is left as it is
// and the sliders and buttons without an input are 0.
void snapshot(const IsfRenderer& renderer, QuartzCompositionInputAttributes& values);

}  // namespace compositioncontrols
}  // namespace prasket
