// One QApplication for a test program that opens windows, created on first use on the X
// server that the test script provides (DISPLAY). Header-only. Tests call
// PRASKET_REQUIRE_WIDGETS() first; without a display they are skipped, not failed, so that a
// developer's plain `ctest` outside the test script does not abort.
#pragma once

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/DisplayWait.h"

namespace prasket::test {

inline bool widgetApplicationAvailable()
{
    // A plain event loop made before (ensureEventLoop without a display) cannot show widgets,
    // and no second application object can be made.
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display) return false;
    if (!waitForDisplayConnection(display)) return false;
    static int argc = 1;
    static char name[] = "prasket-test";
    static char* argv[] = {name, nullptr};
    // As the program does: contexts share objects and may be made current on any thread.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    new QApplication(argc, argv);  // lives as long as the test program
    return true;
}

// The program's application object when a display is there, else a plain event loop (Qt allows
// one application object per process, and widget tests in this program need the full one).
inline void ensureEventLoop()
{
    if (QCoreApplication::instance() || widgetApplicationAvailable()) return;
    static int argc = 1;
    static char name[] = "prasket-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives as long as the test program
}

// Window changes come back from the X server; handles events until the condition holds or
// `limit` has been slept away (ten seconds unless given: an X server that a loaded machine's
// tests share can be slow to answer), and answers the condition.
inline bool waitForEvents(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    for (auto waited = std::chrono::milliseconds(0); waited < limit && !condition();
         waited += std::chrono::milliseconds(10)) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace prasket::test

#define PRASKET_REQUIRE_WIDGETS()                                                       \
    do {                                                                                \
        if (!prasket::test::widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY"; \
    } while (0)
