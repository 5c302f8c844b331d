/*
 * Drives the slider widgets through their setters and through mouse events, then checks the values
 * they report, the actions they send and the pixels they draw. Values are fractions of the track,
 * so the expected positions are worked out from the widget's width less its frame and, where there
 * is one, its knob. State carries over from step to step within a test, so the order of the setter
 * calls matters. Where a colour comes from the shared table, the expectation asks ColorManager for
 * it instead of repeating its components.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomSlider.h"
#include "ui/RoundedDoubleSlider.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

class Sliders : public test::ThemedControls {};

}  // namespace

TEST_F(Sliders, RangeKnobsNeverCross)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedDoubleSlider range(QRect(0, 0, 100, 20));  // track distance 86
    range.setControlKey("XFader");
    const double tableBefore = record("XFader")->_doubleValue;
    int actions = 0;
    range.setAction(ActionObject<RoundedDoubleSlider>::actionObject([&](RoundedDoubleSlider*) { ++actions; }));
    // Knob 1 is placed first because knob 0 is stopped by it. Asking 0.8 of knob 0 then gives 0.6,
    // and later asking 0.1 of knob 1 gives 0.2, the place of knob 0.
    range.setDoubleValue(0.6, 1);
    range.setDoubleValue(0.2, 0);
    range.setDoubleValue(0.8, 0);
    EXPECT_EQ(range.doubleValue(0), 0.6);
    range.setDoubleValue(0.2, 0);
    range.setDoubleValue(0.1, 1);
    EXPECT_EQ(range.doubleValue(1), 0.2);
    range.setDoubleValue(0.6, 1);

    // Track clicks move the nearer knob (knob 0 on a tie). Knob centres: 0.2 -> x 24 (17 +
    // 1 + 6), 0.6 -> x 59.
    struct Click {
        double x;
        int movedKnob;
    };
    // The distances decide: 70 is 11 from knob 1, 10 is 14 from knob 0, and 41.5 is 17.5 from
    // both, which makes it the tie.
    for (const Click c : {Click{70, 1}, Click{10, 0}, Click{41.5, 0}}) {
        // The click before has moved a knob, so both go back to known places. Knob 1 is above 0.2
        // at this point in every round, so knob 0 can be reset first without being stopped.
        range.setDoubleValue(0.2, 0);
        range.setDoubleValue(0.6, 1);
        const double before[2] = {range.doubleValue(0), range.doubleValue(1)};
        mouse(range, QEvent::MouseButtonPress, {c.x, 10});
        mouse(range, QEvent::MouseButtonRelease, {c.x, 10});
        EXPECT_NE(range.doubleValue(c.movedKnob), before[c.movedKnob]) << c.x;
        EXPECT_EQ(range.doubleValue(1 - c.movedKnob), before[1 - c.movedKnob]) << c.x;
    }

    // Dragging knob 0 into knob 1 stops it there; every further move still sends.
    range.setDoubleValue(0.2, 0);
    range.setDoubleValue(0.6, 1);
    // The clicks above may have counted too, so the count starts again for the drag.
    actions = 0;
    mouse(range, QEvent::MouseButtonPress, {24, 10});
    EXPECT_EQ(actions, 0);  // a press on a knob changes nothing
    mouse(range, QEvent::MouseMove, {80, 10});
    mouse(range, QEvent::MouseMove, {90, 10});
    mouse(range, QEvent::MouseButtonRelease, {90, 10});
    EXPECT_EQ(range.doubleValue(0), 0.6);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(record("XFader")->_doubleValue, tableBefore);  // the range never writes the table

    // Drawing: the selected range in colour 10 over colour 6.
    const QImage image = render(range);
    // Both knobs now stand at 0.6, so the range has shrunk to a spot around x 59, and x 30 shows
    // the track to its left.
    EXPECT_TRUE(pixelIs(image, 59, 10, ColorManager::getColor(10)));
    EXPECT_TRUE(pixelIs(image, 30, 10, ColorManager::getColor(6)));
}

TEST_F(Sliders, PositionRedrawsByHalfPointsAndTints)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedProgress position(QRect(0, 0, 102, 12));
    struct Step {
        double value;
        int32_t barEnd;
    };
    // The bar's end is kept in half points, 200 * value for the 100 points inside the frame. 0.502
    // gives 100.4 and stays at 100, so so small a step changes nothing to draw; 2.0 is held at the
    // full 200.
    for (const Step s : {Step{0.5, 100}, Step{0.502, 100}, Step{0.505, 101}, Step{2.0, 200}}) {
        position.setDoubleValue(s.value);
        EXPECT_EQ(position.valueXBoundsX2(), s.barEnd) << s.value;
    }
    position.setDoubleValue(0.5);
    EXPECT_TRUE(pixelIs(render(position), 20, 6, ColorManager::getColor(15)));
    EXPECT_TRUE(pixelIs(render(position), 80, 6, ColorManager::getColor(6)));
    position.setWarningLevel(1.0);
    EXPECT_TRUE(pixelIs(render(position), 20, 6, QColor::fromRgbF(1.0, 0.2, 0.2)));
    // The warning level is still 1.0 here, so this also shows that the disabled colour wins over
    // the warning tint.
    position.setEnabled(false);
    EXPECT_TRUE(pixelIs(render(position), 20, 6, ColorManager::getColor(9)));

    // Disabled, it still seeks: a track click at x 57 (centre of the knob at 0.5 + 2) sends.
    std::vector<double> sent;
    position.setAction(
        ActionObject<RoundedProgress>::actionObject([&](RoundedProgress* p) { sent.push_back(p->doubleValue()); }));
    mouse(position, QEvent::MouseButtonPress, {90, 6});
    mouse(position, QEvent::MouseMove, {95, 6});
    mouse(position, QEvent::MouseButtonRelease, {95, 6});
    ASSERT_EQ(sent.size(), 2u);
    // The knob's centre goes to the mouse: 1 for the frame and 6 for half the knob come off x, and
    // 88 is the travel left. 90 gives 83 / 88, and 95 gives exactly 1.0. The release adds no third
    // action.
    EXPECT_NEAR(sent[0], (90 - 1 - 6) / 88.0, 1e-9);
    EXPECT_NEAR(sent[1], (95 - 1 - 6) / 88.0, 1e-9);
}

TEST_F(Sliders, CustomSliderKnobsAndBarCache)
{
    PRASKET_REQUIRE_WIDGETS();
    EXPECT_NE(NSCustomSlider::knobImage(false), NSCustomSlider::knobImage(true));
    NSCustomSlider slider(Qt::Horizontal);
    slider.resize(120, 20);
    render(slider);
    // QImage gives a new cache key to a new or changed picture, so an equal key means that the bar
    // was not drawn again.
    const qint64 first = slider.backgroundImage().cacheKey();
    render(slider);
    EXPECT_EQ(slider.backgroundImage().cacheKey(), first);  // same size: reused
    slider.resize(140, 20);
    render(slider);
    EXPECT_NE(slider.backgroundImage().cacheKey(), first);
    EXPECT_EQ(slider.backgroundImage().size(), QSize(140, 20));
}

TEST_F(Sliders, ProgressSliderBarAndSeek)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomProgressSlider progress(QRect(0, 0, 102, 14));  // inner area x 1..101, y 4..10
    struct Case {
        double value, warning;
        bool enabled;
        int x;
        QColor expected;
    };
    // The fill ends at 1 + 100 * value, so at 0.5 it reaches x 51: 30 is filled and 70 is not. The
    // warning level lifts only red, from 0.2 towards 1.0, so level 0.5 gives 0.2 + 0.5 * 0.8 =
    // 0.6.
    const Case cases[] = {
        {0.0, 0.0, true, 5, Qt::black},
        {1.0, 0.0, true, 95, greyByte(0.2)},
        {0.5, 0.0, true, 30, greyByte(0.2)},
        {0.5, 0.0, true, 70, Qt::black},
        {0.5, 1.0, true, 30, QColor::fromRgbF(1.0, 0.2, 0.2)},
        {0.5, 0.5, true, 30, QColor::fromRgbF(0.6, 0.2, 0.2)},
        {0.5, 0.0, false, 30, QColor(0, 0, 0, 0)},  // disabled: only the frame
    };
    // One slider serves all cases, so each case sets value, warning and enabled state anew.
    for (const Case& c : cases) {
        progress.setDoubleValue(c.value);
        progress.setWarningLevel(c.warning);
        progress.setEnabled(c.enabled);
        QImage image(progress.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the DrawWindowBackground flag the ground stays transparent, which lets the
        // disabled case tell an undrawn bar from a black one.
        progress.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(pixelIs(image, c.x, 7, c.expected)) << c.value << " " << c.warning << " " << c.enabled;
        EXPECT_TRUE(pixelIs(image, 50, 3, greyByte(c.enabled ? 0.4 : 0.2)));  // the frame's top
    }
    // The last case left the slider disabled.
    progress.setEnabled(true);
    std::vector<double> sent;
    progress.setAction(ActionObject<NSCustomProgressSlider>::actionObject(
        [&](NSCustomProgressSlider* p) { sent.push_back(p->doubleValue()); }));
    mouse(progress, QEvent::MouseButtonPress, {26, 7});
    mouse(progress, QEvent::MouseMove, {200, 7});
    mouse(progress, QEvent::MouseButtonRelease, {200, 7});
    // No knob width comes off here: x 26 gives (26 - 1) / 100 = 0.25, and x 200, beyond the
    // widget, is held at 1.0.
    EXPECT_EQ(sent, (std::vector<double>{0.25, 1.0}));
}
