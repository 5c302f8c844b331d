/*
 * Checks which side of a spot the pop-up window chooses and where its arrow ends up. Each table
 * row pairs a spot and content size with the expected side; the loop shows a real window for it
 * and compares the arrow's tip, the window's mask and its geometry with that row. Without a
 * display the test is skipped.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "support/WidgetTestApp.h"
#include "ui/AttachedPopUpWindow.h"

namespace prasket {
namespace {

using Side = AttachedPopUpWindow::Side;

// One step from the arrow's tip toward the body.
QPoint intoTheBody(Side side)
{
    // Above leaves the switch for the final return, so every path returns a value.
    switch (side) {
        case Side::Right:
            return {1, 0};
        case Side::Left:
            return {-1, 0};
        case Side::Below:
            return {0, 1};
        case Side::Above:
            break;
    }
    return {0, -1};
}

// Spots and content sizes are taken from the screen, so that the cases hold on any display.
TEST(AttachedPopUpWindow, GoesOnTheFirstSideThatFitsWithTheArrowOnTheSpot)
{
    PRASKET_REQUIRE_WIDGETS();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint middle = screen.center();
    // Two thirds of the width exceeds the half left on either side of the middle: on a 1280 pixel
    // screen, 853 against about 640.
    const QSize small(100, 60), wide(screen.width() * 2 / 3, 60);
    const struct {
        const char* name;
        QPoint spot;
        QSize content;
        Side side;
    } cases[] = {
        {"room everywhere", middle, small, Side::Right},
        {"at the screen's right edge", {screen.right() - 20, middle.y()}, small, Side::Left},
        {"too wide for either side, near the top", {middle.x(), screen.top() + 40}, wide, Side::Below},
        {"too wide for either side, near the bottom", {middle.x(), screen.bottom() - 40}, wide, Side::Above},
        {"tall, near the bottom: slides up", {middle.x(), screen.bottom() - 30}, {100, 200}, Side::Right},
        // Beside the spot the arrow would have to leave the spot or the window the screen.
        {"hard against the top", {middle.x(), screen.top() + 2}, small, Side::Below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        content->resize(c.content);
        AttachedPopUpWindow::Look look;
        look.background = Qt::darkGray;
        AttachedPopUpWindow window(content, nullptr, look, AttachedPopUpWindow::Kind::Companion);
        window.showPointingAt(c.spot);
        EXPECT_EQ(window.side(), c.side);
        const QPoint tip = window.mapToGlobal(window.arrowTip());
        // The tip stands `distance` pixels off the spot, toward the body: for Left, that many
        // pixels to its left.
        EXPECT_EQ(tip, c.spot + look.distance * intoTheBody(c.side));
        EXPECT_TRUE(window.mask().contains(window.arrowTip() + intoTheBody(c.side))) << "the arrow is drawn there";
        EXPECT_TRUE(screen.contains(window.geometry()));
        // The content's geometry is relative to the window, so it is moved by the window's
        // position before the comparison in screen coordinates.
        EXPECT_TRUE(window.geometry().contains(content->geometry().translated(window.pos())));
    }
}

}  // namespace
}  // namespace prasket
