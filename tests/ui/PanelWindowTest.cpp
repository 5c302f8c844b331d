#include <gtest/gtest.h>

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <chrono>
#include <vector>

#include "XKeyTyping.h"
#include "support/PrivateXServer.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/PanelWindow.h"

using namespace prasket;

namespace {

// A child panel on its own: a frameless top-level window.
std::unique_ptr<QWidget> childWindow(const QRect& frame)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setGeometry(frame);
    window->show();
    QApplication::processEvents();
    return window;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class KeyCatcher : public QWidget {
public:
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.emplace_back(event->key(), event->modifiers()); }
};

}  // namespace

// Frames here have y growing upwards. The parent spans x 100..300 and y 100..200.
TEST(PanelSnapping, ChildFramesSnapByTheFirstMatchingAreas)
{
    const QRectF parent(100, 100, 200, 100);
    struct Case {
        const char* what;
        QRectF child;
        bool snapped;
        QRectF expected;
    };
    const Case cases[] = {
        // Its top-left corner 10 left of and 10 below the parent's bottom-left corner.
        {"corner below, left-aligned", {90, -10, 80, 100}, true, {100, 0, 80, 100}},
        {"corner below, right-aligned", {228, -12, 80, 100}, true, {220, 0, 80, 100}},
        {"corner above, left-aligned", {93, 205, 80, 50}, true, {100, 200, 80, 50}},
        {"corner above, right-aligned", {226, 195, 80, 50}, true, {220, 200, 80, 50}},
        // The corners 30 apart: only the bottom edge reaches, so only a vertical move.
        {"bottom edge only", {70, -10, 80, 100}, true, {70, 0, 80, 100}},
        {"top edge, narrower: vertical only", {140, 205, 100, 50}, true, {140, 200, 100, 50}},
        {"top edge, as wide: aligned too", {140, 205, 200, 50}, true, {100, 200, 200, 50}},
        {"left edge", {15, 120, 80, 50}, true, {20, 120, 80, 50}},
        {"right edge", {305, 130, 80, 50}, true, {300, 130, 80, 50}},
        {"overlapping the middle: not an area pair", {150, 120, 50, 50}, false, {150, 120, 50, 50}},
        {"out of reach", {500, 500, 80, 50}, false, {500, 500, 80, 50}},
        {"16 below: areas only touch", {100, -16 - 100 + 100 - 16, 80, 100}, false, {100, -32, 80, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool snapped = !c.snapped;
        EXPECT_EQ(PanelSnap::calculateSnappedRectForFrame(c.child, parent, &snapped), c.expected);
        EXPECT_EQ(snapped, c.snapped);
    }
}

TEST(PanelSnapping, FramesKeepAPartWithin36PointsOfTheScreen)
{
    const QRectF screen(0, 0, 1920, 1080);
    struct Case {
        QRectF frame, expected;
    };
    const Case cases[] = {
        {{-500, 100, 200, 100}, {-164, 100, 200, 100}}, {{2000, 100, 200, 100}, {1884, 100, 200, 100}},
        {{100, -500, 200, 100}, {100, -64, 200, 100}},  {{100, 1100, 200, 100}, {100, 1044, 200, 100}},
        {{-150, -50, 200, 100}, {-150, -50, 200, 100}}, {{3000, 3000, 10, 10}, {1884, 1044, 10, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelSnap::constrainFrameRect(c.frame, screen), c.expected);
}

class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        parent = std::make_unique<HUDWindowHorizontal>(QRect(400, 300, 300, 200));
        parent->show();
        settle();
    }

    std::unique_ptr<HUDWindowHorizontal> parent;
};

TEST_F(PanelWindowTest, ChildrenSnapWhenTheyComeNearAndMoveWithTheWindow)
{
    // 10 left of and 10 below the parent's bottom-left corner (the parent's bottom is at 500).
    auto below = childWindow(QRect(390, 510, 120, 80));
    parent->addChildWindow(below.get());
    settle();
    EXPECT_TRUE(parent->isSnapped(below.get()));
    EXPECT_EQ(below->geometry(), QRect(400, 500, 120, 80));

    // Right of the parent, 6 away from its right edge, far from its corners.
    auto right = childWindow(QRect(706, 380, 100, 60));
    parent->addChildWindow(right.get());
    settle();
    EXPECT_EQ(right->geometry(), QRect(700, 380, 100, 60));
    // 5 from the parent's bottom edge and 5 from the right edge of the child below it: on a tie
    // the parent wins.
    auto tied = childWindow(QRect(525, 505, 100, 80));
    parent->addChildWindow(tied.get());
    settle();
    EXPECT_EQ(tied->geometry().topLeft(), QPoint(525, 500));
    tied->move(1200, 100);
    settle();
    EXPECT_FALSE(parent->isSnapped(tied.get()));
    // Out of the parent's reach but 3 from that child: it snaps to the child.
    auto third = childWindow(QRect(523, 520, 100, 60));  // not as high, so not aligned
    parent->addChildWindow(third.get());
    settle();
    EXPECT_TRUE(parent->isSnapped(third.get()));
    EXPECT_EQ(third->geometry().topLeft(), QPoint(520, 520));

    parent->setFrame(parent->geometry().translated(30, 30));
    settle();
    EXPECT_EQ(parent->geometry(), QRect(430, 330, 300, 200));
    EXPECT_EQ(below->geometry(), QRect(430, 530, 120, 80));
    EXPECT_EQ(right->geometry(), QRect(730, 410, 100, 60));
    EXPECT_EQ(third->geometry().topLeft(), QPoint(550, 550));

    // Dragged away, a child is dropped and no longer follows.
    right->move(1300, 900);
    settle();
    EXPECT_FALSE(parent->isSnapped(right.get()));
    parent->setFrame(parent->geometry().translated(-30, -30));
    settle();
    EXPECT_EQ(right->geometry().topLeft(), QPoint(1300, 900));
    EXPECT_EQ(below->geometry().topLeft(), QPoint(400, 500));
}

TEST_F(PanelWindowTest, NothingSnapsToAHiddenWindowUntilItShows)
{
    parent->hide();
    settle();
    auto near = childWindow(QRect(395, 505, 120, 80));
    parent->addChildWindow(near.get());
    settle();
    EXPECT_FALSE(parent->isSnapped(near.get()));
    EXPECT_EQ(near->geometry().topLeft(), QPoint(395, 505));
    parent->show();
    settle();
    EXPECT_TRUE(parent->isSnapped(near.get()));
    EXPECT_EQ(near->geometry().topLeft(), QPoint(400, 500));
}

TEST_F(PanelWindowTest, FrameRulesScreenLimitAndSizeRules)
{
    // Far below and left of its screen, whatever that screen's size: stops with its nearest edges
    // 36 inside.
    ASSERT_NE(parent->screen(), nullptr);
    const QRect screen = parent->screen()->geometry();
    parent->setFrame(QRect(screen.left() - 1000, screen.bottom() + 1000, 300, 200));
    settle();
    EXPECT_EQ(parent->geometry(), QRect(screen.left() + 36 - 300, screen.bottom() + 1 - 36, 300, 200));

    // The minimum size keeps the bottom edge; a resize handler's answer keeps the top edge.
    parent->setMinimumSize(200, 150);
    parent->setFrame(QRect(400, 300, 100, 100));
    EXPECT_EQ(parent->geometry(), QRect(400, 250, 200, 150));
    parent->setWillResizeHandler([](QSize size) { return QSize(size.width(), size.height() - 50); });
    parent->setFrame(QRect(400, 300, 300, 250));
    EXPECT_EQ(parent->geometry(), QRect(400, 300, 300, 200));
}

TEST_F(PanelWindowTest, WidgetsTitleBarAndKeys)
{
    ASSERT_NE(parent->closeWidget(), nullptr);
    EXPECT_EQ(parent->pinWidget(), nullptr);
    parent->addPinWidget();
    EXPECT_EQ(parent->closeWidget()->geometry(), QRect(3, 3, 12, 12));
    EXPECT_EQ(parent->pinWidget()->geometry(), QRect(285, 3, 12, 12));
    parent->setTitlebarVisible(false);
    EXPECT_TRUE(parent->closeWidget()->isHidden());
    EXPECT_FALSE(parent->pinWidget()->isHidden());
    parent->setTitlebarVisible(true);

    // Auto-hide hides the title bar at once; the mouse entering shows it, leaving hides it.
    parent->setAutohideTitlebar(true);
    EXPECT_FALSE(parent->titleBarVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(parent.get(), &enter);
    EXPECT_TRUE(parent->titleBarVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(parent.get(), &leave);
    EXPECT_FALSE(parent->titleBarVisible());
    // Switched off while hidden, the title bar and its close widget come back.
    parent->setAutohideTitlebar(false);
    EXPECT_TRUE(parent->titleBarVisible());
    EXPECT_FALSE(parent->closeWidget()->isHidden());

    int toggles = 0;
    QWidget* hidden = nullptr;
    PanelWindow::setToggleFloatingWindowsAction([&](NSCustomButton*) { ++toggles; });
    PanelWindow::setHideWindowAction([&](QWidget* window) { hidden = window; });
    prasket::test::clickWidget(*parent->pinWidget());
    prasket::test::clickWidget(*parent->closeWidget());
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(hidden, parent.get());
    EXPECT_FALSE(parent->isVisible());
    PanelWindow::setToggleFloatingWindowsAction({});
    PanelWindow::setHideWindowAction({});

    // Without a DJ-software interface, keys go to the event window.
    KeyCatcher main;
    parent->setEventWindow(&main);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QApplication::sendEvent(parent.get(), &key);
    ASSERT_EQ(main.keys.size(), 1u);
    EXPECT_EQ(main.keys[0].first, Qt::Key_A);
    EXPECT_EQ(main.keys[0].second, Qt::ShiftModifier);
}

// Tests that move the pointer or activate windows, on an X server of their own.
using PanelWindowOwnServer = prasket::test::OwnXServer<PanelWindowTest>;

// The window manager raises a window that the performer clicks (the main window's MIDI button):
// its child windows come back above it, so the panel with the control to learn stays in sight.
TEST_F(PanelWindowOwnServer, ChildWindowsComeBackAboveTheWindowWhenItBecomesActive)
{
    prasket::test::XKeyTyping x;
    if (!x.valid() || QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    auto child = childWindow(QRect(450, 350, 160, 120));  // over the parent's lower right
    parent->addChildWindow(child.get());
    child->raise();
    child->activateWindow();
    ASSERT_TRUE(prasket::test::waitForEvents([&] { return child->isActiveWindow(); }));

    parent->raise();  // as the window manager does on the click
    parent->activateWindow();
    ASSERT_TRUE(prasket::test::waitForEvents([&] { return parent->isActiveWindow(); }));
    EXPECT_TRUE(prasket::test::waitForEvents(
        [&] { return x.stackingIndex(child->winId()) > x.stackingIndex(parent->winId()); }, std::chrono::seconds(3)));
    child->hide();
    parent->raiseChildWindows();  // a hidden child stays hidden
    settle();
    EXPECT_FALSE(child->isVisible());
}

// In mapping mode Return opens learn for the control under the pointer, as a click there does,
// for window managers that keep Alt-clicks; otherwise Return is an ordinary key.
TEST_F(PanelWindowOwnServer, ReturnInMappingModeLearnsTheControlUnderThePointer)
{
    auto* pad = new NSCustomButton(QRect(40, 60, 60, 40), parent->contentView());
    pad->setControlKey("PresetPad1");
    pad->show();
    auto* plain = new QWidget(parent->contentView());
    plain->setGeometry(150, 60, 60, 40);
    plain->show();
    settle();
    std::vector<ControlMapHelper*> learnt;
    ControlMapHelper::setLearnAction([&](ControlMapHelper& helper) { learnt.push_back(&helper); });
    KeyCatcher main;
    parent->setEventWindow(&main);
    const auto typeReturnOver = [&](QWidget* widget, bool mapping) {
        ControlMapHelperManager::setControlMappingEnabled(mapping);
        QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
        prasket::test::waitForEvents([&] { return QCursor::pos() == widget->mapToGlobal(widget->rect().center()); },
                                     std::chrono::seconds(2));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(parent.get(), &key);
    };
    typeReturnOver(pad, true);
    ASSERT_EQ(learnt.size(), 1u);
    EXPECT_EQ(learnt[0], pad->controlMapHelper());
    EXPECT_TRUE(main.keys.empty()) << "the key opened learn and went no further";
    typeReturnOver(plain, true);  // nothing to learn there
    typeReturnOver(pad, false);   // mapping mode off
    EXPECT_EQ(learnt.size(), 1u);
    EXPECT_EQ(main.keys.size(), 2u);
    ControlMapHelper::setLearnAction({});
    ControlMapHelperManager::setControlMappingEnabled(false);
}

TEST(BorderlessWindow, RecordsNearChildrenWithoutMovingThem)
{
    PRASKET_REQUIRE_WIDGETS();
    BorderlessWindow window(QRect(400, 300, 300, 200));
    EXPECT_EQ(window.closeWidget(), nullptr);
    EXPECT_EQ(window.pinWidget(), nullptr);
    EXPECT_EQ(window.sizedHUDBackground().pixelColor(150, 100), QColor(Qt::black));

    auto near = childWindow(QRect(705, 350, 100, 60));  // 5 right of its right edge
    window.addChildWindow(near.get());
    settle();
    EXPECT_TRUE(window.isSnapped(near.get()));
    EXPECT_EQ(near->geometry().topLeft(), QPoint(705, 350));
    window.setFrame(QRect(420, 310, 300, 200));
    settle();
    EXPECT_EQ(near->geometry().topLeft(), QPoint(725, 360));

    near->move(740, 360);  // 20 away
    settle();
    EXPECT_FALSE(window.isSnapped(near.get()));
}
