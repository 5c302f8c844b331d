// The recorded sliders and buttons of a composition against its published inputs, on a real
// composition built on the GL context: the order of the file, the inputs the program feeds
// itself left out, the limits of number inputs, and the snapshot that records them.
#include "composition/CompositionControls.h"

#include <gtest/gtest.h>

#include "composition/IsfRenderer.h"
#include "render/OverlayAttributes.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

// Controls between inputs that take nothing: a number without limits, a well-known input (Mix),
// a colour and a picture.
const char* const kControls = R"(/*{"ISFVSN": "2", "INPUTS": [
  {"NAME": "first", "TYPE": "bool"},
  {"NAME": "level", "TYPE": "float", "MIN": 0.0, "MAX": 10.0, "DEFAULT": 1.0},
  {"NAME": "free", "TYPE": "float", "DEFAULT": 7.0},
  {"NAME": "Mix", "TYPE": "float", "MIN": 0.0, "MAX": 1.0, "DEFAULT": 0.5},
  {"NAME": "second", "TYPE": "bool", "DEFAULT": true},
  {"NAME": "tint", "TYPE": "color"},
  {"NAME": "picture", "TYPE": "image"},
  {"NAME": "count", "TYPE": "long", "MIN": 0, "MAX": 10, "DEFAULT": 1},
  {"NAME": "third", "TYPE": "event"}
]}*/
void main() {
    float on = (first ? 1.0 : 0.0) + (second ? 1.0 : 0.0) + (third ? 1.0 : 0.0);
    gl_FragColor = vec4(level + free + Mix + float(count) + on, tint.r, IMG_NORM_PIXEL(picture, vec2(0.5)).g, 1.0);
}
)";

class CompositionControlsTest : public test::GLTest {
protected:
    std::unique_ptr<IsfRenderer> build()
    {
        IsfReadResult read = parseIsf(kControls);
        EXPECT_TRUE(read.document) << read.error.text();
        if (!read.document) return nullptr;
        IsfError failure;
        auto renderer = IsfRenderer::create(std::move(*read.document), Size{16, 8}, &failure);
        EXPECT_TRUE(renderer) << failure.text();
        return renderer;
    }
};

TEST_F(CompositionControlsTest, RecordedControlsSetTheInputsInTheirOrderAndReadBackTheSame)
{
    auto renderer = build();
    ASSERT_TRUE(renderer);
    QuartzCompositionInputAttributes recorded;
    recorded._buttons[0] = 1;
    recorded._buttons[1] = 0;
    recorded._buttons[2] = 1;
    recorded._sliders[0] = 0.5f;   // level
    recorded._sliders[1] = 0.9f;   // free: no limits, left alone
    recorded._sliders[2] = 0.25f;  // count
    compositioncontrols::apply(*renderer, recorded);

    const struct {
        const char* input;
        double value;
    } expected[] = {{"first", 1.0}, {"second", 0.0}, {"third", 1.0}, {"level", 5.0},
                    {"count", 2.5}, {"free", 7.0},   {"Mix", 0.5}};
    for (const auto& entry : expected)
        EXPECT_DOUBLE_EQ(renderer->inputNumber(entry.input), entry.value) << entry.input;

    // What a recording takes from the composition is what brings it back to this state.
    QuartzCompositionInputAttributes taken;
    taken._sliders.fill(0.3f);
    taken._buttons.fill(1);
    compositioncontrols::snapshot(*renderer, taken);
    QuartzCompositionInputAttributes replayed;
    replayed.copyFromQuartzCompositionInputAttributes(recorded);
    replayed._sliders[1] = 0.0f;  // a number without limits is not recorded
    EXPECT_TRUE(taken.isEqualToAttributes(replayed));
    auto other = build();
    compositioncontrols::apply(*other, taken);
    for (const auto& entry : expected)
        EXPECT_DOUBLE_EQ(other->inputNumber(entry.input), renderer->inputNumber(entry.input)) << entry.input;
}

}  // namespace
}  // namespace prasket
