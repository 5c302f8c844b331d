// One QApplication for the whole test program (Qt allows one per process), made on first use
// on the test's main thread with the program's GL attributes. Tests that need it skip when
// there is no X display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

class QApplication;

namespace prasket::test {

QApplication& qtTestApp();

inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

}  // namespace prasket::test

#define PRASKET_NEEDS_DISPLAY()                                                  \
    do {                                                                         \
        if (!prasket::test::haveDisplay()) GTEST_SKIP() << "needs an X display"; \
        prasket::test::qtTestApp();                                              \
    } while (false)
