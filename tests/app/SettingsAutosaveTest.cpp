// The settings saves while the program runs: a change (the performer's input, or one noted by
// the poll) saves every file a few seconds later, once for a burst of changes, none while an
// export pauses it, and a steady stream of changes still saves every delay; moving the pointer
// saves nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include "app/SettingsAutosave.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

void runEventsFor(std::chrono::milliseconds span)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void sendMouse(QWidget& widget, QEvent::Type type)
{
    QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(SettingsAutosaveTest, ChangesAreSavedADelayAfterTheFirst)
{
    PRASKET_REQUIRE_WIDGETS();
    SettingsAutosave autosave(300ms);
    int mappings = 0, banks = 0;
    autosave.addSaver([&] { ++mappings; });
    autosave.addSaver([&] { ++banks; });

    for (int change = 0; change < 3; ++change)
        autosave.noteChange();
    runEventsFor(100ms);
    EXPECT_EQ(mappings, 0) << "saved before the delay";
    runEventsFor(400ms);
    EXPECT_EQ(mappings, 1);
    EXPECT_EQ(banks, 1);
    runEventsFor(400ms);
    EXPECT_EQ(mappings, 1) << "saved again without a change";

    // Paused (an export holds the decks): nothing saved until the pause ends, then the change is.
    autosave.setPaused(true);
    autosave.noteChange();
    runEventsFor(500ms);
    EXPECT_EQ(mappings, 1) << "saved while paused";
    autosave.setPaused(false);
    runEventsFor(500ms);
    EXPECT_EQ(mappings, 2);

    // Changes that never stop: still saved every delay, not put off for good.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        autosave.noteChange();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_GE(mappings, 4);
}

TEST(SettingsAutosaveTest, TheInputOfAnyWindowIsAChangeAndHoveringIsNot)
{
    PRASKET_REQUIRE_WIDGETS();
    SettingsAutosave autosave(10s);
    QWidget window;
    window.resize(40, 40);
    QWidget* inside = new QWidget(&window);
    runEventsFor(50ms);
    sendMouse(*inside, QEvent::MouseMove);
    inside->move(3, 3);  // a widget inside a window: not the window's layout
    EXPECT_FALSE(autosave.savePending());
    sendMouse(*inside, QEvent::MouseButtonRelease);
    EXPECT_TRUE(autosave.savePending());
    autosave.saveNow();
    EXPECT_FALSE(autosave.savePending());
    window.show();
    window.move(20, 20);
    runEventsFor(200ms);
    EXPECT_TRUE(autosave.savePending()) << "a moved window is a change of the layout";
}

}  // namespace
}  // namespace prasket
