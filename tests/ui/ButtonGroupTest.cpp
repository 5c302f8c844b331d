/*
 * Checks a row of buttons from three sides: where each button lies, what a click selects and
 * writes, and which colours and icons are painted. Simulated mouse events go in at widget
 * coordinates, and results are read back from the group's selection, the bound control table entry
 * and the pixels of a rendered image.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/RoundedButtonGroup.h"

using namespace prasket;
using test::pixelIs;

namespace {

class ButtonGroups : public test::ThemedControls {};

}  // namespace

TEST_F(ButtonGroups, Geometry)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedButtonGroup five(QRect(0, 0, 100, 18));
    for (const char* title : {"A", "B", "Mid.", "Safe", "Actv."})
        five.addButton(title);
    // Two layouts share the 100 points. Hit areas split the full width, 100 / 5 = 20 each, with no
    // dead gaps. Drawn buttons keep 2 points free at both ends and 1 between neighbours: (100 - 4
    // - 4) / 5 = 18.4, so their starts are 19.4 apart.
    const double hitStarts[] = {0, 20, 40, 60, 80};
    const double drawnStarts[] = {2, 21.4, 40.8, 60.2, 79.6};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(five.buttonRect(i).x(), hitStarts[i]);
        EXPECT_NEAR(five.buttonDisplayRect(i).x(), drawnStarts[i], 1e-9);
        EXPECT_NEAR(five.buttonDisplayRect(i).width(), 18.4, 1e-9);
    }
    RoundedButtonGroup three(QRect(0, 0, 10, 18));
    for (const char* title : {"1", "2", "4"})
        three.addButton(title);
    // Edges are rounded, not widths: 10 / 3 = 3.33 becomes 3 and 6.67 becomes 7, so the middle
    // button takes the spare point and the three still cover 0 to 10.
    EXPECT_EQ(three.buttonRect(0), QRectF(0, 0, 3, 18));
    EXPECT_EQ(three.buttonRect(1), QRectF(3, 0, 4, 18));
    EXPECT_EQ(three.buttonRect(2), QRectF(7, 0, 3, 18));

    struct Case {
        double value;
        int index;
    };
    // The expected indices fit value * 4.99 cut to a whole number: 1.0 gives 4.99 and stays on the
    // last button, 4, while 0.4 gives 1.996 and so 1.
    for (const Case c : {Case{1.0, 4}, Case{0.5, 2}, Case{0.4, 1}, Case{0.2, 0}})
        EXPECT_EQ(five.indexFromNormalisedValue(c.value), c.index) << c.value;
    five.setPrimarySelection(4);
    EXPECT_NEAR(five.normalisedValue(), 4 / 4.99, 1e-12);
}

TEST_F(ButtonGroups, ClicksSelectAndWrite)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedButtonGroup group(QRect(0, 0, 100, 18));
    for (const char* title : {"A", "B", "Mid.", "Safe", "Actv."})
        group.addButton(title);
    group.setControlKey("PresetFXTarget");
    int actions = 0;
    group.setAction(ActionObject<RoundedButtonGroup>::actionObject([&](RoundedButtonGroup*) { ++actions; }));
    mouse(group, QEvent::MouseButtonPress, {50, 9});
    mouse(group, QEvent::MouseMove, {90, 9});  // a drag changes nothing
    mouse(group, QEvent::MouseButtonRelease, {90, 9});
    EXPECT_EQ(group.primarySelection(), 2u);
    EXPECT_EQ(actions, 1);
    // Index 2 of 5 is written as 2 / 5 in single precision, so the expected value is a widened
    // float; the double 0.4 would differ by more than this comparison allows.
    EXPECT_DOUBLE_EQ(record("PresetFXTarget")->_doubleValue, double(0.4f));
    // The button under x 50 is already selected, so pressing it again sends no second action.
    mouse(group, QEvent::MouseButtonPress, {50, 9});
    EXPECT_EQ(actions, 1);

    // A learn click changes no selection.
    ControlMapHelper::setLearnAction([](ControlMapHelper&) {});
    // x 10 lies in button 0, which a plain press would select.
    mouse(group, QEvent::MouseButtonPress, {10, 9}, Qt::AltModifier);
    mouse(group, QEvent::MouseButtonRelease, {10, 9}, Qt::AltModifier);
    ControlMapHelper::setLearnAction({});
    EXPECT_EQ(group.primarySelection(), 2u);

    RoundedButtonGroup empty(QRect(0, 0, 100, 18));
    empty.setAction(ActionObject<RoundedButtonGroup>::actionObject([&](RoundedButtonGroup*) { ++actions; }));
    mouse(empty, QEvent::MouseButtonPress, {50, 9});
    EXPECT_EQ(actions, 1);
}

TEST_F(ButtonGroups, SelectionLevelsAndIcons)
{
    PRASKET_REQUIRE_WIDGETS();
    const auto theme = UIRetroDarkTheme();
    RoundedButtonGroup group(QRect(0, 0, 100, 18));
    // Empty titles keep text off the sampled pixels.
    for (const char* title : {"", "", "", "", ""})
        group.addButton(title);
    group.setPrimarySelection(1);
    group.setSecondarySelection(3);
    // Button centres at x 30 (1), 70 (3) and 50 (2, even) at device row 15,
    // right of the shine.
    struct Case {
        bool showSecondary;
        int x;
        QColor expected;
    };
    const Case cases[] = {
        {false, 30, theme.colorForAlternatingScreenButton(1, 1)},
        {false, 70, theme.colorForAlternatingScreenButton(3, 0)},
        {true, 70, theme.colorForAlternatingScreenButton(3, 2)},
        {true, 50, theme.colorForAlternatingScreenButton(2, 0)},
    };
    for (const Case& c : cases) {
        group.setDisplaysSecondarySelection(c.showSecondary);
        EXPECT_TRUE(pixelIs(render(group), c.x, 15, c.expected, 4)) << c.showSecondary << " " << c.x;
    }

    // Icons: "0" draws the play triangle in white text colour; "3" draws nothing.
    RoundedButtonGroup icons(QRect(0, 0, 40, 18));
    icons.addButton("3");
    icons.addButton("0");
    icons.setPrimarySelection(7);  // outside the buttons: nothing highlighted
    icons.setDrawsIcons(true);
    const QImage image = render(icons);
    int brightLeft = 0, brightRight = 0;
    for (int y = 4; y < 18; ++y) {
        for (int x = 2; x < 18; ++x)
            brightLeft = std::max(brightLeft, qGray(image.pixel(x, y)));
        for (int x = 22; x < 38; ++x)
            brightRight = std::max(brightRight, qGray(image.pixel(x, y)));
    }
    EXPECT_LT(brightLeft, 80);
    EXPECT_GT(brightRight, 200);
}
