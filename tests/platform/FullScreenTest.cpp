// The output window covers a screen in front of the program's other windows and comes back to the
// frame it had before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "support/WidgetTestApp.h"
#include "platform/FullScreen.h"
#include "platform/WindowLevel.h"
#include "platform/WindowStacking.h"
#include "support/PrivateXServer.h"

namespace prasket::platform {
namespace {

TEST(FullScreen, CoversTheScreenAndRestoresTheWindowedFrame)
{
    test::useOwnXServer(QCoreApplication::instance() != nullptr);  // covers the whole screen
    PRASKET_REQUIRE_WIDGETS();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    QWidget window;
    window.setGeometry(100, 120, 320, 240);
    window.show();
    QCoreApplication::processEvents();
    const QRect saved = windowedFrame(window);
    EXPECT_EQ(saved, QRect(100, 120, 320, 240));

    showFullScreenOn(window, screen, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_TRUE(platform::isWindowAboveOthers(window));
    EXPECT_EQ(window.geometry(), screen->geometry());

    restoreWindowed(window, saved);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(platform::isWindowAboveOthers(window));
    EXPECT_EQ(window.geometry(), saved);
}

// On a bare X server (a stage machine that runs only the program) the window manager's level is
// not there: full screen stayed under the main and control windows shown after the output, and
// the audience saw them over the picture.
TEST(FullScreen, LiesInFrontOfTheProgramsOtherWindowsWithoutAWindowManager)
{
    test::useOwnXServer(QCoreApplication::instance() != nullptr);
    PRASKET_REQUIRE_WIDGETS();
    if (windowManagerRuns()) GTEST_SKIP() << "a window manager keeps the levels on this X server";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    QWidget output, main, control;
    output.setGeometry(0, 0, 320, 240);
    main.setGeometry(40, 40, 400, 300);
    control.setGeometry(300, 200, 300, 200);
    for (QWidget* window : {&output, &main, &control}) {
        window->show();
        ASSERT_TRUE(test::waitForEvents([&] { return window->windowHandle()->isExposed(); }));
    }
    const auto inFront = [&](const QWidget& upper, const QWidget& lower) {
        return test::waitForEvents([&] { return isWindowAbove(upper, lower).value_or(false); });
    };
    ASSERT_TRUE(inFront(control, output)) << "the windows shown later lie over the output";

    const QRect saved = windowedFrame(output);
    showFullScreenOn(output, screen, true);
    EXPECT_TRUE(isWindowInFront(output));
    EXPECT_TRUE(inFront(output, main));
    EXPECT_TRUE(inFront(output, control));

    // A window shown later, or raised, goes behind it; a menu or a dialog opens over it.
    QWidget panel;
    panel.setGeometry(100, 100, 200, 150);
    panel.show();
    EXPECT_TRUE(inFront(output, panel)) << "a panel shown over the full-screen output";
    main.raise();
    EXPECT_TRUE(inFront(output, main)) << "the main window raised over the full-screen output";
    QWidget menu(nullptr, Qt::Popup);
    menu.setGeometry(120, 120, 100, 100);
    menu.show();
    EXPECT_TRUE(inFront(menu, output)) << "a menu opened under the full-screen output";
    menu.hide();
    QDialog question;
    question.setGeometry(150, 150, 200, 100);
    question.show();
    EXPECT_TRUE(inFront(question, output)) << "a dialog waits for an answer under the full-screen output";
    question.hide();

    // Windowed again, it takes its place among the others.
    restoreWindowed(output, saved);
    EXPECT_FALSE(isWindowInFront(output));
    main.raise();
    EXPECT_TRUE(inFront(main, output));
}

}  // namespace
}  // namespace prasket::platform
