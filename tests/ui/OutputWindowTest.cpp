/*
 * Drives the output window and the splash window as live widgets and checks what the user would
 * notice: focus, dragging, the menu, closing and fading. Most mouse input is built by hand and
 * sent straight to the GL surface, because the picture covers the window and presses have to
 * travel from there to the content view. The keyboard test instead sends its input through the X
 * server, since handmade events would bypass the focus handling it is about. Tests that use the
 * surface first wait for it to be exposed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

#include "XKeyTyping.h"
#include "support/PrivateXServer.h"
#include "support/WidgetTestApp.h"
#include "ui/OutputWindow.h"
#include "ui/SplashWindow.h"

namespace prasket::test {
namespace {

TEST(OutputWindow, IsABlackBorderlessWindowThatNeverTakesTheKeyboard)
{
    PRASKET_REQUIRE_WIDGETS();
    OutputWindow window(QRect(0, 0, 320, 240));
    EXPECT_FALSE(window.canBecomeKeyWindow());
    EXPECT_FALSE(window.canBecomeMainWindow());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // The two answers above are the class's own; this flag is what asks the window system not to
    // give the window focus.
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::black));
    // Resizable with the grow box off is the combination in which the content view paints no grip.
    EXPECT_TRUE(window.contentView()->isResizable());
    EXPECT_FALSE(window.contentView()->drawsGrowBox());
    EXPECT_EQ(window.outputMixSurface()->surfaceType(), QSurface::OpenGLSurface);
}

TEST(OutputWindow, DraggingThePictureMovesTheWindow)
{
    PRASKET_REQUIRE_WIDGETS();
    OutputWindow window(QRect(100, 100, 320, 240));
    window.show();
    waitForEvents([&] { return window.outputMixSurface()->isExposed(); });
    // Read only after the wait, so that any shift made while the window is being placed on screen
    // does not count as part of the drag.
    const QPoint start = window.pos();

    // Presses on the GL surface reach the content view, which moves the window.
    QWindow* surface = window.outputMixSurface();
    const QPointF local(50, 50);
    const QPointF global = surface->mapToGlobal(local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    // Qt's convention for a move: no button caused it, but the left one is still held. The release
    // below is the reverse, caused by the left button with none held afterwards.
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), global + QPointF(30, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(30, 20), global + QPointF(30, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &release);
    // The wait ends at the first change of position, so the exact distance is checked separately:
    // from 100,100 the window must end at 130,120.
    waitForEvents([&] { return window.pos() != start; });
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

TEST(OutputWindow, RightClickOnThePictureOpensTheWindowMenu)
{
    PRASKET_REQUIRE_WIDGETS();
    OutputWindow window(QRect(100, 100, 320, 240));
    QMenu menu;
    menu.addAction("Quit Prasket");
    window.setContextMenu(&menu);
    window.show();
    waitForEvents([&] { return window.outputMixSurface()->isExposed(); });
    const QPoint start = window.pos();

    QWindow* surface = window.outputMixSurface();
    const QPointF local(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, local, surface->mapToGlobal(local.toPoint()), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    waitForEvents([&] { return menu.isVisible(); });
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(window.pos(), start);  // a right click does not start a move
    menu.hide();
}

// A click on the picture, made through the X server as the user makes it, leaves the keyboard
// with the panel that had it: the list there still answers Down.
TEST(OutputWindow, ClickingThePictureLeavesTheKeyboardWithThePanel)
{
    // Comes before the widget application is required, because a Qt application is tied to its
    // display once constructed; the argument tells whether one exists already.
    useOwnXServerForKeys(QCoreApplication::instance() != nullptr);
    PRASKET_REQUIRE_WIDGETS();
    XKeyTyping input;
    // Under another Qt platform the keys and clicks made through the X server would not reach
    // these widgets.
    if (!input.valid() || QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    QWidget panel;
    panel.setGeometry(40, 40, 200, 300);
    auto* list = new QListWidget(&panel);
    list->setGeometry(panel.rect());
    for (const char* name : {"Intro", "Drop", "Break", "Outro"})
        list->addItem(name);
    list->setCurrentRow(0);
    panel.show();
    panel.activateWindow();
    list->setFocus();
    ASSERT_TRUE(waitForEvents([&] { return panel.isActiveWindow() && list->hasFocus(); }));
    OutputWindow output(QRect(400, 100, 320, 240));
    output.show();
    ASSERT_TRUE(waitForEvents([&] { return output.outputMixSurface()->isExposed(); }));

    // This first Down, from row 0 to row 1, proves that typed keys reach the list at all. Without
    // it a failure after the click could not be blamed on the click.
    input.pressKey("Down");
    ASSERT_TRUE(waitForEvents([&] { return list->currentRow() == 1; })) << "the list never had the keyboard";
    const QPoint picture = output.outputMixSurface()->mapToGlobal(QPoint(160, 120));
    input.clickAt(picture.x(), picture.y());
    // The condition is never true, so this runs events for the full 500 ms. There is nothing to
    // wait for when the right outcome is that nothing changes.
    waitForEvents([] { return false; }, std::chrono::milliseconds(500));  // the click and whatever it sets off arrive
    input.pressKey("Down");
    EXPECT_TRUE(waitForEvents([&] { return list->currentRow() == 2; }, std::chrono::seconds(3)))
        << "the click took the keyboard";
    EXPECT_TRUE(panel.isActiveWindow());
}

TEST(OutputWindow, ClosingAsksFirst)
{
    PRASKET_REQUIRE_WIDGETS();
    OutputWindow window(QRect(0, 0, 320, 240));
    bool allow = false;
    int asked = 0;
    // Captures by reference, so changing allow below changes the answer without setting a new
    // handler.
    window.setShouldClose([&] {
        ++asked;
        return allow;
    });
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    allow = true;
    EXPECT_TRUE(window.close());
    // Two attempts, two questions: the refused close and the accepted one each ask exactly once.
    EXPECT_EQ(asked, 2);
}

TEST(SplashWindow, FadesOutInTenthsAndThenHides)
{
    PRASKET_REQUIRE_WIDGETS();
    SplashWindow splash(QRect(0, 0, 200, 100), "/nonexistent/Splash.png");  // transparent without an image
    splash.show();
    splash.orderOut();
    EXPECT_TRUE(splash.isVisible());  // ordering out does not hide at once
    EXPECT_TRUE(splash.isFading());
    // The fade steps are called by hand, with no event loop run by the test in between. Five steps
    // of a tenth take the opacity from 1.0 to 0.5.
    for (int i = 0; i < 5; ++i)
        splash.fadedOrderOut();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_NEAR(splash.windowOpacity(), 0.5, 0.01);
    // Eleven steps in all, one more than ten tenths need, so the test leaves open whether the
    // tenth or the eleventh hides the window.
    for (int i = 0; i < 6; ++i)
        splash.fadedOrderOut();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.isFading());
}

}  // namespace
}  // namespace prasket::test
