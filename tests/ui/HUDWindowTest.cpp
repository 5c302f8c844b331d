/*
 * Checks a window that paints its own title bar and body and is moved or resized by dragging
 * inside its content view. Synthetic mouse events go straight to that view, and the window's
 * geometry is read back afterwards. The look is checked by sampling pixels of the background
 * picture. The title bar adds 19 rows above the content, which is why a 200 × 100 content makes a
 * window 119 high.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "support/WidgetTestApp.h"
#include "ui/CustomNSContentView.h"
#include "ui/HUDWindow.h"

using prasket::CustomNSContentView;
using prasket::HUDWindow;

namespace {

// The three colours are far apart in lightness, so a sampled pixel tells body, title bar and text
// from each other.
const prasket::HUDWindowLook kLook{QColor(0, 0, 0), QColor(64, 64, 64), QColor(255, 255, 255), Qt::AlignHCenter};

// Presses at `from` (view coordinates), drags by `by` and releases, with the screen
// positions computed from the window's frame at the press, as a pointer would report them.
void drag(CustomNSContentView* view, QPoint from, QPoint by)
{
    const QPointF local(from);
    // Adding the view position to the window's corner works because the view starts at that corner
    // and covers the title bar too.
    const QPointF screenStart = QPointF(view->window()->geometry().topLeft()) + local;
    const QPointF screenEnd = screenStart + QPointF(by);
    QMouseEvent press(QEvent::MouseButtonPress, local, screenStart, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // Halfway first: the frame follows every step from where the press left it.
    QMouseEvent halfway(QEvent::MouseMove, local, screenStart + QPointF(by) / 2, Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    // Were the steps added up instead, a drag by (30, 20) would end at (45, 30): (15, 10) from
    // here plus the full distance from the next event.
    QApplication::sendEvent(view, &halfway);
    // The view position stays that of the press in every event, so only the screen position tells
    // how far the pointer went.
    QMouseEvent move(QEvent::MouseMove, local, screenEnd, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(view->isChanging());
    QMouseEvent release(QEvent::MouseButtonRelease, local, screenEnd, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    EXPECT_FALSE(view->isChanging());
}

}  // namespace

TEST(HUDWindow, DraggingTheBackgroundOrTheGripMovesOrResizes)
{
    PRASKET_REQUIRE_WIDGETS();
    // The window starts at (100, 100). A press at (195, 115) lies in the bottom right corner: the
    // grip turns 200 × 119 into 225 × 134, while a fixed window shifts to (125, 115). In the last
    // case 50 × 19 would be left, so the minimum of 120 × 80 applies.
    const struct {
        const char* what;
        bool resizable;
        QPoint pressAt;  // in a 200 x 119 window
        QPoint by;
        QRect expected;
    } cases[] = {
        {"move from the body", true, {50, 60}, {30, 20}, {130, 120, 200, 119}},
        {"move from the title bar", true, {100, 5}, {-40, 10}, {60, 110, 200, 119}},
        {"grip resizes, top edge stays", true, {195, 115}, {25, 15}, {100, 100, 225, 134}},
        {"grip of a fixed window moves", false, {195, 115}, {25, 15}, {125, 115, 200, 119}},
        {"shrinking stops at the minimum, top edge stays", true, {195, 115}, {-150, -100}, {100, 100, 120, 80}},
    };
    for (const auto& testCase : cases) {
        // A new window for each case, so that no drag starts from the frame an earlier one left.
        HUDWindow window(QSize(200, 100), kLook, testCase.resizable);
        window.setMinimumSize(120, 80);
        window.setGeometry(100, 100, 200, 119);
        drag(window.contentView(), testCase.pressAt, testCase.by);
        EXPECT_EQ(window.geometry(), testCase.expected) << testCase.what;
    }
}

TEST(HUDWindow, OnlyTheLeftButtonMovesTheWindow)
{
    PRASKET_REQUIRE_WIDGETS();
    HUDWindow window(QSize(200, 100), kLook, false);
    window.setGeometry(100, 100, 200, 119);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(150, 150), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.contentView(), &press);
    // The pointer moves by (40, 40) with the right button held, enough to show in the frame if the
    // press had started a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(190, 190), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.contentView(), &move);
    EXPECT_FALSE(window.contentView()->isChanging());
    EXPECT_EQ(window.geometry(), QRect(100, 100, 200, 119));
}

TEST(HUDWindow, BackgroundHasARoundedTitleBarOverTheBodyAndFollowsTheSize)
{
    PRASKET_REQUIRE_WIDGETS();
    HUDWindow window(QSize(120, 60), kLook, false);
    EXPECT_EQ(window.size(), QSize(120, 79));
    EXPECT_EQ(window.contentRect(), QRect(0, 19, 120, 60));
    EXPECT_EQ(window.closeFrame(), QRect(3, 3, 13, 13));
    // Mirrors the close square: 120 − 3 − 13 = 104.
    EXPECT_EQ(window.pinFrame(), QRect(104, 3, 13, 13));

    QImage image = window.sizedHUDBackground();
    ASSERT_EQ(image.size(), QSize(120, 79));
    EXPECT_EQ(image.pixelColor(60, 2), QColor(64, 64, 64));  // title bar
    EXPECT_EQ(image.pixelColor(60, 50), QColor(0, 0, 0));    // body
    EXPECT_EQ(image.pixelColor(119, 20).alpha(), 255);       // body's top corners are square
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);            // rounded corners
    EXPECT_EQ(image.pixelColor(119, 78).alpha(), 0);

    // This size includes the title bar, and the picture has to match the whole window, not the
    // content.
    window.resize(200, 50);
    EXPECT_EQ(window.sizedHUDBackground().size(), QSize(200, 50));
}

TEST(HUDWindow, TitleIsDrawnCentredAndALongOneStaysClearOfTheCorners)
{
    PRASKET_REQUIRE_WIDGETS();
    HUDWindow window(QSize(160, 40), kLook, false);
    // Gives the first and last column with a bright pixel, or -1 for both when no text is found.
    // Rows 2 to 16 stay inside the title bar.
    auto textColumns = [&] {
        const QImage image = window.sizedHUDBackground();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 2; y < 17; ++y) {
                if (image.pixelColor(x, y).lightness() > 128) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
        }
        return std::pair(first, last);
    };
    window.setTitle("Tarnlet");
    const auto [first, last] = textColumns();
    // Without this, a missing title would be measured as -1.
    ASSERT_GE(first, 0);
    // 80 is the middle of the 160 columns; the slack allows for uneven space around the letters.
    EXPECT_LE(std::abs((first + last) / 2 - 80), 3);

    window.setTitle(QString(200, QChar('W')));
    const auto [longFirst, longLast] = textColumns();
    // The squares take columns 3 to 15 and 144 to 156, so 19 clear columns at each end keep the
    // text off both. A title that vanished would give -1 and fail here.
    EXPECT_GE(longFirst, 19);
    EXPECT_LE(longLast, 160 - 19);
}
