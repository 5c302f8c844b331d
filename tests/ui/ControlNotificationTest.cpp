/*
 * Checks how control changes are announced on screen, from the arithmetic of frames, fonts and
 * masks up to windows that fade. Items passed to sendNotifications wait in a queue until
 * processNotifications takes the newest one naming a change, while sendNotification puts its item
 * on show at once. The controller then fills one record per window (left, main, two right), and
 * the tests read text, knobs and visibility from those records. Time comes from a function given
 * to the controller, so the tests move a number and call processNotifications instead of waiting.
 * The message windows are also tested alone, each with the background plate that follows it.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <limits>

#include "control/ControlNotification.h"
#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/ControlNotificationController.h"
#include "ui/NSCustomMessageWindow.h"
#include "ui/UIFonts.h"

using namespace prasket;

namespace {

// Compares field by field so that a failure names the wrong edge. The tolerance is needed because
// factors such as 0.85 and 0.125 have no use for exact equality once they are multiplied as
// doubles.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// The default flag makes the item name a change, which is what lets the queue pick it; an item
// built with flags 0 is passed over.
std::shared_ptr<ControlNotification> item(const std::string& title, uint32_t flags = ControlNotification::ItemChanged)
{
    return ControlNotification::controlNotificationWith(nullptr, flags, title);
}

struct TestClock {
    double now = 10.0;
};

// Each test gets a new controller and a clock starting at 10 s. The frame and height set here give
// a main window 135 high, as in the first geometry case.
class NotificationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        controller.setScreenFrame(QRectF(0, 0, 1920, 1080));
        controller.setHeight(0.5f);
    }

    QString mainText() const
    {
        // The cast is unchecked and holds only for the Main record: in the side records _view0 is
        // a knob.
        return static_cast<NotificationTextField*>(controller.record(ControlNotificationController::Main)._view0)
            ->text();
    }
    NSCustomMessageWindow* window(ControlNotificationController::Window which) const
    {
        // The record keeps ownership. The pointer is null after reset(), so fetch it anew instead
        // of keeping it across one.
        return controller.record(which)._messageWindow.get();
    }

    // Must stay declared before the controller: members are built in this order and destroyed in
    // reverse, so the clock outlives the controller whose lambda reads it.
    TestClock clock;
    ControlNotificationController controller{[this] { return clock.now; }};
};

}  // namespace

TEST(NotificationGeometry, FramesFollowSizePositionAndScreen)
{
    struct Case {
        QRectF screen;
        double height, position;
        QRectF main;
        double leftX, right0X, right1X;
    };
    // Main H = (size × 0.05 + 0.1) × SH, W = 5H; its bottom sits position × (SH − H − 32) + 16
    // above the screen's bottom. Side windows are 0.85 H wide, 0.125 H apart.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 0.5, 0.0, {622.5, 929, 675, 135}, 490.875, 1314.375, 1446.0},
        {{100, 50, 1280, 800}, 1.0, 1.0, {440, 66, 600, 120}, 323, 1055, 1172},
        {{0, 0, 1920, 1080}, 0.0, 0.5, {690, 486, 540, 108}, 584.7, 1243.5, 1348.8},
    };
    for (const Case& c : cases) {
        // The main x differs in every case, so it tells which one failed.
        SCOPED_TRACE(c.main.x());
        const QRectF main = NotificationGeometry::mainFrame(c.screen, c.height, c.position);
        expectRect(main, c.main);
        const double s = 0.85 * c.main.height();
        expectRect(NotificationGeometry::leftFrame(main), {c.leftX, c.main.y(), s, c.main.height()});
        expectRect(NotificationGeometry::rightFrame(main, 0), {c.right0X, c.main.y(), s, c.main.height()});
        expectRect(NotificationGeometry::rightFrame(main, 1), {c.right1X, c.main.y(), s, c.main.height()});
    }
    // A 120 × 102 side window: the knob square at the top inset by round(10.2) = 10, the
    // caption 1.5 × 18 = 27 high at the bottom.
    const QRectF side(0, 0, 102, 120);
    expectRect(NotificationGeometry::knobRect(side), {10, 10, 82, 82});
    expectRect(NotificationGeometry::captionRect(side), {0, 93, 102, 27});
}

TEST(NotificationFontFitting, LineHeightIsSixTenthsAndNeverDegenerate)
{
    PRASKET_REQUIRE_WIDGETS();
    const QFont base = ColorManager::defaultFontOfSize(ColorManager::defaultFontSize());
    const double inf = std::numeric_limits<double>::infinity();
    // 10 is the base size itself, where the difference quotient would be 0/0.
    for (double height : {10.0, 0.0, -5.0, 0.4, 1.0, 27.0, 135.0, 1e7, inf, std::nan("")}) {
        SCOPED_TRACE(height);
        const double size = ControlNotificationController::fontSizeForFont(base, height);
        EXPECT_TRUE(std::isfinite(size));
        EXPECT_GE(size, 1.0);
    }
    // The fitted size is judged by the metrics of the font really made from it: a height of 27
    // should give ascent plus descent near 16.2.
    for (double height : {10.0, 27.0, 135.0}) {
        SCOPED_TRACE(height);
        const QFont fitted = interfaceFont("Helvetica", ControlNotificationController::fontSizeForFont(base, height));
        const QFontMetricsF metrics(fitted);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), 0.6 * height, 1.5);
    }
}

TEST(NotificationMasks, ParameterBitsCountOnlyWithTheirItemBit)
{
    ControlNotificationController controller([] { return 0.0; });
    struct Case {
        uint32_t mask, effects, transitions, sequencer;
    };
    // Bits 1 and 2 belong to transitions, 4 and 8 to effects, 16 to the sequencer. The effects
    // pair is shifted down, so 12 reads as 3. A lone 2 or 8 yields 0, because the lower bit of its
    // pair is not set.
    const Case cases[] = {{0, 0, 0, 0},  {1, 0, 1, 0}, {3, 0, 3, 0},  {2, 0, 0, 0}, {4, 1, 0, 0},
                          {12, 3, 0, 0}, {8, 0, 0, 0}, {16, 0, 0, 1}, {31, 3, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        controller.setNotificationMask(c.mask);
        EXPECT_EQ(controller.notificationTypeMaskForEffects(), c.effects);
        EXPECT_EQ(controller.notificationTypeMaskForTransitions(), c.transitions);
        EXPECT_EQ(controller.notificationTypeMaskForFXSequencer(), c.sequencer);
    }
}

TEST_F(NotificationControllerTest, QueueShowsTheNewestItemAtMostEveryTenthOfASecond)
{
    controller.sendNotifications({item("A"), item("B", ControlNotification::ParameterChanged), item("C", 0), nullptr});
    controller.processNotifications();
    EXPECT_EQ(mainText(), "B");  // the last one that names a change; C names none
    // Taking one item empties the whole queue: A, C and the null entry are dropped, not kept for a
    // later call.
    EXPECT_EQ(controller.queuedCount(), 0u);

    clock.now += 0.05;
    controller.sendNotifications({item("D")});
    controller.processNotifications();
    EXPECT_EQ(mainText(), "B");
    EXPECT_EQ(controller.queuedCount(), 1u);
    // At 10.09 s the last taking is still only 0.09 s old. Both items stay queued, and adding E
    // does not put off the next taking.
    clock.now += 0.04;
    controller.sendNotifications({item("E")});
    controller.processNotifications();
    EXPECT_EQ(controller.queuedCount(), 2u);

    clock.now += 0.02;  // 0.11 s after the last taking
    controller.processNotifications();
    EXPECT_EQ(mainText(), "E");
    EXPECT_EQ(controller.queuedCount(), 0u);

    clock.now -= 5.0;  // a clock that went back takes the queue at once
    controller.sendNotifications({item("F")});
    controller.processNotifications();
    EXPECT_EQ(mainText(), "F");
}

TEST_F(NotificationControllerTest, WindowsCarryTheParametersAndFadeAfterTwoSeconds)
{
    auto notification = item("Blur");
    // In this notification the parameter made with 0, 1 lands in the left window as a knob of
    // style 2, the one with 1, 0 in the first right window as a knob of style 0, and the range in
    // the second right window.
    notification->addControlNotificationParameter(
        ControlNotificationParameter::controlNotificationParameterWithTitle("Add", 0, 1, 0.75));
    notification->addControlNotificationParameter(
        ControlNotificationParameter::controlNotificationParameterWithTitle("Radius", 1, 0, 0.25));
    // A reversed input range: the right X 0.2 is set first, so the left X 0.8 is refused.
    notification->addControlNotificationParameter(ControlNotificationParameter::controlNotificationParameterWithTitle(
        "Amount", 1, 2, NotificationRange{204, 51, 51, 204}));
    controller.sendNotification(notification);

    const auto& left = controller.record(ControlNotificationController::Left);
    auto* mixKnob = static_cast<NSCustomKnob*>(left._view0);
    EXPECT_EQ(mixKnob->knobStyle(), 2);
    EXPECT_DOUBLE_EQ(mixKnob->doubleValue(), 0.75);
    EXPECT_EQ(left._view1->text(), "Add");
    const auto& right1 = controller.record(ControlNotificationController::Right1);
    EXPECT_EQ(static_cast<NSCustomKnob*>(right1._view0)->knobStyle(), 0);
    EXPECT_DOUBLE_EQ(static_cast<NSCustomKnob*>(right1._view0)->doubleValue(), 0.25);
    EXPECT_TRUE(right1._view2->isHidden());
    const auto& right2 = controller.record(ControlNotificationController::Right2);
    EXPECT_TRUE(right2._view0->isHidden());
    EXPECT_FALSE(right2._view2->isHidden());
    // Range bytes are scaled by 1/255, so 51 becomes 0.2 and 204 becomes 0.8. The refused left X
    // keeps its 0.0.
    EXPECT_DOUBLE_EQ(right2._view2->rightX(), 51 / 255.0);
    EXPECT_DOUBLE_EQ(right2._view2->leftX(), 0.0);
    EXPECT_DOUBLE_EQ(right2._view2->rightY(), 204 / 255.0);
    EXPECT_DOUBLE_EQ(right2._view2->leftY(), 51 / 255.0);
    EXPECT_EQ(right2._view1->text(), "Amount");
    for (auto which : {ControlNotificationController::Left, ControlNotificationController::Main,
                       ControlNotificationController::Right1, ControlNotificationController::Right2}) {
        EXPECT_TRUE(window(which)->isVisible());
        EXPECT_DOUBLE_EQ(window(which)->windowOpacity(), 1.0);
    }
    // The windows' frames are those of the geometry.
    const QRectF main = NotificationGeometry::mainFrame(QRectF(0, 0, 1920, 1080), 0.5, 0.0);
    EXPECT_EQ(window(ControlNotificationController::Main)->geometry(), main.toRect());

    // Sending the notification on show again refreshes nothing.
    clock.now += 1.5;
    controller.sendNotification(notification);
    clock.now += 0.5;  // exactly 2 s: still on show
    controller.processNotifications();
    EXPECT_FALSE(window(ControlNotificationController::Main)->isFadingOut());

    // An item without parameters: the side windows go, the main window stays.
    clock.now += 0.001;
    controller.sendNotification(item("Wipe"));
    EXPECT_TRUE(window(ControlNotificationController::Left)->isFadingOut());
    EXPECT_TRUE(window(ControlNotificationController::Right1)->isFadingOut());
    EXPECT_TRUE(window(ControlNotificationController::Right2)->isFadingOut());
    // The main window's two seconds began again with "Wipe" at 12.001 s. Counted from the first
    // item they would be over by now and it would fade here; instead it fades at 14.011 s.
    controller.processNotifications();
    EXPECT_FALSE(window(ControlNotificationController::Main)->isFadingOut());
    clock.now += 2.01;
    controller.processNotifications();
    EXPECT_TRUE(window(ControlNotificationController::Main)->isFadingOut());

    // A title longer than the window wraps at any character and ends its last line in "…".
    clock.now += 0.001;
    controller.sendNotification(item("Rndm: Cross Zoom With A Rather Long Name That Goes On"));
    const QStringList lines =
        static_cast<NotificationTextField*>(controller.record(ControlNotificationController::Main)._view0)
            ->visibleLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Rndm: Cross"));
    EXPECT_TRUE(lines[0].endsWith(QChar(0x2026)));

    // Reset releases everything; the next notification builds the windows with new settings.
    controller.reset();
    EXPECT_EQ(window(ControlNotificationController::Main), nullptr);
    controller.setHeight(1.0f);
    controller.sendNotification(item("Again"));
    // (1.0 × 0.05 + 0.1) × 1080 = 162, so the screen frame from SetUp survives the reset.
    EXPECT_EQ(window(ControlNotificationController::Main)->height(), 162);
}

TEST(NotificationMessageWindow, FadesOnceInStepsAndFrontCancels)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomMessageWindow window(QRect(100, 100, 101, 40));
    window.orderOut();  // never shown: opacity 0
    EXPECT_FALSE(window.isFadingOut());

    window.orderFront();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.backgroundWindow()->isVisible());
    EXPECT_DOUBLE_EQ(window.backgroundWindow()->windowOpacity(), 1.0);
    window.orderOut();
    // A repeated orderOut during a fade must neither restart it nor add a step: the two steps
    // below still take the opacity from 1.0 to 0.6, for window and plate alike.
    window.orderOut();
    EXPECT_TRUE(window.isFadingOut());
    window.fadedOrderOut();
    window.fadedOrderOut();
    EXPECT_NEAR(window.windowOpacity(), 0.6, 1e-9);
    EXPECT_NEAR(window.backgroundWindow()->windowOpacity(), 0.6, 1e-9);

    window.orderFront();  // mid-fade: full opacity at once, no fade
    EXPECT_FALSE(window.isFadingOut());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    window.orderOut();
    int ticks = 0;
    // The cap turns a fade that never ends into a failed bound below instead of a hanging test.
    while (window.isFadingOut() && ticks < 20) {
        window.fadedOrderOut();
        ++ticks;
    }
    // Five steps of 0.2 (the last leaves a rounding rest), one to 0, one to leave the screen.
    EXPECT_LE(ticks, 7);
    EXPECT_GE(ticks, 6);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.backgroundWindow()->isVisible());

    // forceOrderOut hides the window in one call, with no fade left running.
    window.orderFront();
    window.forceOrderOut();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isFadingOut());
}

TEST(NotificationMessageWindow, PlateFollowsTheWindowAndIsARoundedTranslucentRectangle)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomMessageWindow window(QRect(100, 100, 101, 40));
    window.setGeometry(QRect(300, 200, 160, 60));
    window.orderFront();
    EXPECT_EQ(window.backgroundWindow()->geometry(), QRect(300, 200, 160, 60));
    // Once the window is on screen the plate may follow only after events have run, hence the
    // waiting; the geometry set before orderFront is expected on the plate immediately.
    window.setGeometry(QRect(350, 250, 160, 60));
    EXPECT_TRUE(test::waitForEvents([&] { return window.backgroundWindow()->geometry() == QRect(350, 250, 160, 60); }))
        << "the plate is at " << window.backgroundWindow()->geometry().x() << ", "
        << window.backgroundWindow()->geometry().y();
    window.resize(120, 50);
    EXPECT_TRUE(test::waitForEvents([&] { return window.backgroundWindow()->geometry() == QRect(350, 250, 120, 50); }))
        << "the plate is " << window.backgroundWindow()->geometry().width() << " wide";
    EXPECT_EQ(window.backgroundWindow()->backgroundAsImage().size(), QSize(120, 50));

    window.setOverlayColor(QColor(0, 0, 255, 128));
    EXPECT_EQ(window.backgroundWindow()->overlayColor(), QColor(0, 0, 255, 128));
    const QImage plate = NSCustomMessageWindowBkgrnd::plateImage(QSize(101, 40), 8.0f, QColor(0, 0, 255, 191));
    EXPECT_EQ(plate.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(plate.pixelColor(100, 39).alpha(), 0);
    // With a corner radius of 8 the arc's centre is at (8, 8). The nearest point of this pixel,
    // (2, 2), is about 8.5 away, so it stays fully clear even with smoothed edges.
    EXPECT_EQ(plate.pixelColor(1, 1).alpha(), 0);
    const QColor middle = plate.pixelColor(50, 20);
    EXPECT_EQ(middle.alpha(), 191);
    EXPECT_EQ(middle.blue(), 255);
    EXPECT_EQ(plate.pixelColor(100, 20).alpha(), 191);  // the straight sides reach the edge
    EXPECT_EQ(plate.pixelColor(50, 0).alpha(), 191);
}
