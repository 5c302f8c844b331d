/*
 * Makes the one QApplication on the first call, after the GL attributes are set, and hands out the
 * same object from then on.
 */
#include "QtTestApp.h"

#include <QApplication>

#include "platform/RootGLContext.h"

namespace prasket::test {

QApplication& qtTestApp()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "xcb", 0);
        platform::RootGLContext::setApplicationAttributes();
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace prasket::test
