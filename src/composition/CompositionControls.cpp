/*
 * Maps a document's own inputs to numbered button and slider slots and copies values between those
 * slots and the renderer. apply and snapshot both number through forEachControl, so a control has
 * the same index in either direction while the document's inputs keep their order.
 */
#include "composition/CompositionControls.h"

#include "composition/CompositionSource.h"
#include "composition/IsfRenderer.h"
#include "render/OverlayAttributes.h"

namespace prasket::compositioncontrols {

namespace {

constexpr size_t kControls = 32;

// The first empty key ends the list, so an input without a name is never well known.
bool isWellKnown(const std::string& name)
{
    for (unsigned input = 0;; ++input) {
        const std::string& key = CompositionSource::keyForSupportedInput(input);
        if (key.empty()) return false;
        if (key == name) return true;
    }
}

bool isButton(const IsfInput& input)
{
    return input.type == IsfInputType::Bool || input.type == IsfInputType::Event;
}

bool isSlider(const IsfInput& input)
{
    return input.type == IsfInputType::Float || input.type == IsfInputType::Long;
}

bool hasLimits(const IsfInput& input)
{
    return !input.minValue.empty() && !input.maxValue.empty();
}

// Hands every control, in order, to button(input, index) or slider(input, index).
template <class Buttons, class Sliders>
void forEachControl(const IsfRenderer& renderer, Buttons&& button, Sliders&& slider)
{
    // Buttons and sliders count separately, and skipped inputs take no slot: Float, Bool, Long
    // become slider 0, button 0, slider 1. Controls past the 32nd of their kind are left out.
    size_t buttons = 0, sliders = 0;
    for (const IsfInput& input : renderer.document().inputs) {
        if (isWellKnown(input.name)) continue;
        if (isButton(input)) {
            if (buttons < kControls) button(input, buttons);
            ++buttons;
        } else if (isSlider(input)) {
            if (sliders < kControls) slider(input, sliders);
            ++sliders;
        }
    }
}

}  // namespace

void apply(IsfRenderer& renderer, const QuartzCompositionInputAttributes& values)
{
    forEachControl(
        renderer,
        [&](const IsfInput& input, size_t index) {
            renderer.setInputValue(input.name, values._buttons[index] != 0 ? 1.0 : 0.0);
        },
        [&](const IsfInput& input, size_t index) {
            // A slider without limits is not set but still uses up its index.
            if (!hasLimits(input)) return;
            const double minimum = input.minValue[0], maximum = input.maxValue[0];
            // The slot is a position between the limits: 0.25 over 2 to 10 sets 4.
            renderer.setInputValue(input.name, minimum + (maximum - minimum) * double(values._sliders[index]));
        });
}

void snapshot(const IsfRenderer& renderer, QuartzCompositionInputAttributes& values)
{
    // Slots that no control fills, and sliders without usable limits, read as 0.
    values._sliders.fill(0.0f);
    values._buttons.fill(0);
    forEachControl(
        renderer,
        [&](const IsfInput& input, size_t index) {
            values._buttons[index] = renderer.inputNumber(input.name) != 0.0 ? 1 : 0;
        },
        [&](const IsfInput& input, size_t index) {
            if (!hasLimits(input)) return;
            const double minimum = input.minValue[0], maximum = input.maxValue[0];
            // Equal limits would divide by zero below.
            if (maximum == minimum) return;
            // Not clamped: a value outside its limits gives a position outside 0 to 1.
            values._sliders[index] = float((renderer.inputNumber(input.name) - minimum) / (maximum - minimum));
        });
}

}  // namespace prasket::compositioncontrols
