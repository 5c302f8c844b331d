#include <gtest/gtest.h>

#include <QImage>

#include <optional>
#include <vector>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomButton.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

class Buttons : public test::ThemedControls {
protected:
    static QImage drawButton(uint32_t type, int state, bool enabled, QSize size = {20, 20}, const QString& title = {})
    {
        NSCustomButton button(QRect(QPoint(), size));
        button.setCBType(type);
        button.setState(state);
        button.setEnabled(enabled);
        button.setTitle(title);
        return render(button);
    }
};

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

}  // namespace

TEST_F(Buttons, BackgroundLayersFollowStateAndType)
{
    PRASKET_REQUIRE_WIDGETS();
    // The middle layer at (1, 10): its vertical gradient runs from the top (y 1) to the
    // bottom (y 19) of a flipped 20-point button.
    const double t = (10.5 - 1) / 18;
    const QColor blueTop = QColor::fromRgbF(0.33, 0.66, 1.0), blueBottom = QColor::fromRgbF(0.0, 0.4, 0.8);
    struct Case {
        uint32_t type;
        int state;
        bool enabled;
        QColor top, bottom;
    };
    const Case cases[] = {
        {0, 0, true, greyByte(0.5), greyByte(0.3)},
        {0, 1, true, blueTop, blueBottom},
        {40, 1, true, QColor::fromRgbF(0.33, 1.0, 0.33), QColor::fromRgbF(0.0, 0.66, 0.0)},
        {41, 1, true, QColor::fromRgbF(1.0, 0.33, 0.66), QColor::fromRgbF(0.66, 0.0, 0.2)},
        {42, 1, true, QColor::fromRgbF(1.0, 1.0, 0.0), QColor::fromRgbF(0.66, 0.66, 0.0)},
        {39, 1, true, mix(blueTop, greyByte(0.5), 0.666), mix(blueBottom, greyByte(0.3), 0.666)},
        {40, 0, true, greyByte(0.5), greyByte(0.3)},
    };
    for (const Case& c : cases) {
        // Type 37 draws no glyph, but the lit types 39-42 are their own glyph-less types.
        const QImage image = drawButton(c.type == 0 ? 37 : c.type, c.state, c.enabled);
        EXPECT_TRUE(pixelIs(image, 1, 10, mix(c.top, c.bottom, t), 3))
            << "type " << c.type << " state " << c.state << " enabled " << c.enabled;
    }
    // A disabled check box: its square (2, 4, 12, 12) in the disabled colours; other disabled
    // types get the disabled face of the drawing kit.
    EXPECT_TRUE(pixelIs(drawButton(34, 0, false), 3, 10, greyByte(0.4 - 0.1 * (10.5 - 5) / 10), 3));
    // The outer rim of an enabled button: grey 0.2 at the top to 0.125.
    EXPECT_TRUE(pixelIs(drawButton(37, 0, true), 0, 10, greyByte(0.2 - 0.075 * 10.5 / 20)));
}

TEST_F(Buttons, GlyphsAreToldApartByTheirPixels)
{
    PRASKET_REQUIRE_WIDGETS();
    struct Case {
        uint32_t type;
        QPoint lit, dark;
        QSize size;
    };
    const Case cases[] = {
        {0, {8, 10}, {14, 6}, {20, 20}},    // play: a triangle pointing right
        {2, {11, 10}, {6, 6}, {20, 20}},    // reverse: pointing left
        {1, {10, 10}, {4, 10}, {20, 20}},   // stop: a square
        {3, {10, 13}, {6, 5}, {20, 20}},    // eject: triangle up over a bar
        {9, {10, 6}, {5, 8}, {20, 20}},     // link cue fader: triangle down over a bar
        {30, {7, 7}, {8, 3}, {16, 16}},     // close: an X
        {26, {10, 10}, {10, 5}, {20, 20}},  // three squares in a row
    };
    const QColor white = Qt::white;
    for (const Case& c : cases) {
        const QImage image = drawButton(c.type, 0, true, c.size);
        EXPECT_TRUE(pixelIs(image, c.lit.x(), c.lit.y(), white, 12)) << c.type;
        EXPECT_FALSE(pixelIs(image, c.dark.x(), c.dark.y(), white, 60)) << c.type;
    }
    // The restart glyph's bar stands left of its triangle; fast forward has two triangles.
    const QImage restart = drawButton(4, 0, true);
    EXPECT_FALSE(pixelIs(drawButton(2, 0, true), 5, 10, white, 60));
    EXPECT_TRUE(pixelIs(restart, 5, 10, white, 12));
    // Type 27 lights the left square, 28 the right one; the others are quarter white.
    EXPECT_GT(qGray(drawButton(27, 0, true).pixel(5, 10)), qGray(drawButton(28, 0, true).pixel(5, 10)) + 60);
    EXPECT_GT(qGray(drawButton(28, 0, true).pixel(15, 10)), qGray(drawButton(27, 0, true).pixel(15, 10)) + 60);
}

TEST_F(Buttons, TextImagesAndGlyphlessTypes)
{
    PRASKET_REQUIRE_WIDGETS();
    const QSize wide(60, 20);
    // Titles are drawn in capitals.
    EXPECT_EQ(drawButton(35, 0, true, wide, "Mix"), drawButton(35, 0, true, wide, "MIX"));
    EXPECT_NE(drawButton(35, 0, true, wide, "Mix"), drawButton(37, 0, true, wide, "Mix"));
    // A new cell, and an image button without an image, draw the background only.
    EXPECT_EQ(drawButton(NSCustomButtonCell::kNewCellType, 0, true), drawButton(37, 0, true));
    EXPECT_EQ(drawButton(36, 0, true), drawButton(37, 0, true));
    // A disabled glyph is white at alpha 0.05 over the disabled face.
    const QImage disabled = drawButton(1, 0, false), face = drawButton(37, 0, false);
    const int lift = qGray(disabled.pixel(10, 10)) - qGray(face.pixel(10, 10));
    EXPECT_GE(lift, 8);
    EXPECT_LE(lift, 14);
    // The check box: a small lit square at the left, blue when on.
    const QImage check = drawButton(34, 1, true, {100, 20}, "Loop");
    EXPECT_GT(qBlue(check.pixel(7, 10)), 200);
    EXPECT_LT(qRed(check.pixel(7, 10)), 60);
    EXPECT_TRUE(pixelIs(check, 50, 1, Qt::black));  // no background beyond the square
}

TEST_F(Buttons, OnOffSwitch)
{
    PRASKET_REQUIRE_WIDGETS();
    // 50 x 16: the thumb (14 points) at the left when off, at the right when on; a disabled
    // switch draws the thumb's shadow but no thumb.
    const double y = (8.5 - 1) / 14;
    const QColor thumb = greyByte(0.4 - 0.1 * y);
    struct Case {
        int state;
        bool enabled;
        QPoint at;
        QColor expected;
    };
    const Case cases[] = {
        {0, true, {8, 8}, thumb},
        {0, true, {45, 8}, greyByte(0.125)},
        {1, true, {45, 8}, thumb},
        {1, false, {45, 8}, greyByte((0.4 - 0.1 * y) * 0.5)},
    };
    for (const Case& c : cases) {
        const QImage image = drawButton(43, c.state, c.enabled, {50, 16});
        EXPECT_TRUE(pixelIs(image, c.at.x(), c.at.y(), c.expected, 3)) << c.state << c.enabled;
    }
    const QImage on = drawButton(43, 1, true, {50, 16});
    EXPECT_GT(qBlue(on.pixel(4, 8)), 230);  // the lit track
}

TEST_F(Buttons, ClicksWriteTheStateBeforeTheAction)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomButton button(QRect(0, 0, 20, 20));
    button.setControlKey("LinkXFader");
    std::vector<double> tableAtAction;
    button.setAction(ActionObject<NSCustomButton>::actionObject(
        [&](NSCustomButton*) { tableAtAction.push_back(record("LinkXFader")->_doubleValue); }));

    // A toggle: released inside it flips and sends; released outside it does nothing.
    mouse(button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(tableAtAction.empty());
    mouse(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(tableAtAction, std::vector<double>{1.0});
    mouse(button, QEvent::MouseButtonPress, {10, 10});
    mouse(button, QEvent::MouseButtonRelease, {40, 10});
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(tableAtAction.size(), 1u);

    // Momentary: on and the action at the press, off at the release with no second action;
    // the table keeps the press.
    button.setState(0);
    button.setInstantaneous(true);
    tableAtAction.clear();
    mouse(button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(button.state(), 1);
    mouse(button, QEvent::MouseMove, {30, 10});
    mouse(button, QEvent::MouseButtonRelease, {30, 10});
    EXPECT_EQ(button.state(), 0);
    EXPECT_EQ(tableAtAction, std::vector<double>{1.0});
    EXPECT_EQ(record("LinkXFader")->_doubleValue, 1.0);

    // doAction pushes a state the owner set.
    button.setState(0);
    tableAtAction.clear();
    EXPECT_TRUE(button.doAction());
    EXPECT_EQ(tableAtAction, std::vector<double>{0.0});

    // A learn target neither toggles nor sends; nor does a disabled button.
    tableAtAction.clear();
    ControlMapHelper::setLearnAction([](ControlMapHelper&) {});
    ControlMapHelperManager::setControlMappingEnabled(true);
    mouse(button, QEvent::MouseButtonPress, {10, 10});
    mouse(button, QEvent::MouseButtonRelease, {10, 10});
    ControlMapHelperManager::setControlMappingEnabled(false);
    ControlMapHelper::setLearnAction({});
    button.setEnabled(false);
    mouse(button, QEvent::MouseButtonPress, {10, 10});
    mouse(button, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(button.state(), 0);
    EXPECT_TRUE(tableAtAction.empty());
}

TEST_F(Buttons, BackgroundViewFramesItsViews)
{
    PRASKET_REQUIRE_WIDGETS();
    QWidget parent;
    parent.resize(60, 40);
    NSCustomBackgroundView background(QRect(0, 0, 60, 40), &parent);
    EXPECT_TRUE(pixelIs(render(background), 9, 9, Qt::black));  // nothing registered: nothing drawn
    QWidget framed(&parent);
    framed.setGeometry(10, 10, 20, 20);
    background.frameWindow(&framed);
    background.frameWindow(nullptr);
    const QImage image = render(background);
    const QColor frame = ColorManager::getColor(11);
    EXPECT_TRUE(pixelIs(image, 9, 9, frame));
    EXPECT_TRUE(pixelIs(image, 30, 30, frame));
    EXPECT_TRUE(pixelIs(image, 20, 9, frame));
    EXPECT_TRUE(pixelIs(image, 10, 10, Qt::black));
    EXPECT_TRUE(pixelIs(image, 31, 31, Qt::black));
}
