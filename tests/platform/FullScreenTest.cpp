// The output window covers a screen and comes back to the frame it had before.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "support/WidgetTestApp.h"
#include "platform/FullScreen.h"
#include "platform/WindowLevel.h"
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

}  // namespace
}  // namespace prasket::platform
