#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/MessagesWindow.h"
#include "support/PrivateXServer.h"

using namespace prasket;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

}  // namespace

TEST(MessagesWindow, KeepsEarlyMessagesUntilShownThenAppendsAtOnce)
{
    PRASKET_REQUIRE_WIDGETS();
    platform::UserDefaults defaults((test::TempHome::path() / "settings.plist").string());
    QWidget window;
    window.resize(300, 200);
    MessagesWindowController controller(&window, defaults);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.geometry().center(), screen.center());  // nothing saved: centred

    controller.addMessage(std::string("first"));
    controller.addMessage(std::nullopt);  // nothing at all
    controller.addMessage(std::string(""));
    QPlainTextEdit view;
    controller.setMessageView(&view);
    EXPECT_EQ(view.toPlainText(), "");
    EXPECT_EQ(controller.queuedCount(), 2u);
    controller.showWindow();
    EXPECT_EQ(view.toPlainText(), "first\n\n");
    EXPECT_EQ(controller.queuedCount(), 0u);
    controller.addMessage(std::string("second"));
    EXPECT_EQ(view.toPlainText(), "first\n\nsecond\n");

    window.move(100, 120);
    controller.saveFrame();
    QWidget again;
    MessagesWindowController reopened(&again, defaults);
    EXPECT_EQ(again.geometry(), window.geometry());
}

TEST(MessagesView, OneBoxPerMessageAndAFrameThatScrolls)
{
    PRASKET_REQUIRE_WIDGETS();
    std::vector<std::string> messages = {"a", "b", "c"};
    MessagesView view;
    view.calculateFrame(QSize(200, 50));
    EXPECT_TRUE(view.geometry().isEmpty());
    view.setArray(&messages);
    view.calculateFrame(QSize(200, 50));
    EXPECT_EQ(view.geometry(), QRect(0, 0, 200, 96));
    view.calculateFrame(QSize(200, 150));
    EXPECT_EQ(view.geometry(), QRect(0, 0, 200, 150));
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    EXPECT_EQ(image.pixelColor(100, 0), QColor(Qt::black));    // top outline of the first box
    EXPECT_EQ(image.pixelColor(100, 16), QColor(Qt::white));   // inside it
    EXPECT_EQ(image.pixelColor(100, 32), QColor(Qt::black));   // the second box
    EXPECT_EQ(image.pixelColor(100, 120), QColor(Qt::white));  // below the last
}

TEST(HideMouseView, HidesTheCursorOverTheOutputAndLeavesFullScreenOnDoubleClick)
{
    // The pointer is one for the whole server, and other programs' windows would cover the view.
    test::useOwnXServer(QCoreApplication::instance() != nullptr);
    PRASKET_REQUIRE_WIDGETS();
    QCursor::setPos(5, 5);
    HideMouseView view;
    view.setGeometry(200, 200, 300, 200);
    view.show();
    settle();
    QCursor::setPos(300, 300);
    settle();
    EXPECT_FALSE(view.hidesCursor());  // not tracking yet
    view.addTrackingRect();            // the cursor is already over it: hidden at once
    EXPECT_TRUE(view.hidesCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The pointer is put back and the view raised while waiting (on a shared server, when the
    // test program runs whole by hand, a window of another program may hide the crossing).
    EXPECT_TRUE(test::waitForEvents([&] {
        QCursor::setPos(5, 5);
        return !view.hidesCursor();
    }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(test::waitForEvents([&] {
        view.raise();
        QCursor::setPos(300, 300);
        return view.hidesCursor();
    }));
    view.removeTrackingRect();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    int doubleClicks = 0;
    view.setDoubleClickAction([&] { ++doubleClicks; });
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &click);
    EXPECT_EQ(doubleClicks, 0);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &twice);
    EXPECT_EQ(doubleClicks, 1);
}
