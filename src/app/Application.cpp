#include "app/Application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/AppController.h"
#include "app/FrameRasteriserThreads.h"
#include "app/TerminationSignals.h"
#include "platform/RootGLContext.h"

namespace prasket {

namespace {

// Without a home folder every settings path would start at "/", so the program would scatter
// folders over the file system.
bool haveHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return true;
    std::fprintf(stderr, "Prasket needs a home folder for its settings, but HOME is %s. Set HOME and start it again.\n",
                 home ? "not an absolute path" : "not set");
    return false;
}

bool wants(const char* platform, const char* name)
{
    return std::strncmp(platform, name, std::strlen(name)) == 0;
}

// Qt ends a program it cannot connect to a display with an abort and advice to reinstall; say
// what is wrong in one line instead.
bool haveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool haveX11 = x11 && *x11, haveWayland = wayland && *wayland;
    const bool missing = !platform || !*platform      ? !haveX11 && !haveWayland
                         : wants(platform, "xcb")     ? !haveX11
                         : wants(platform, "wayland") ? !haveWayland
                                                      : false;
    if (missing) {
        std::fprintf(stderr,
                     "Prasket needs a display, but %s is not set: start it in a desktop session, or with "
                     "scripts/run, which starts a virtual X server.\n",
                     platform && wants(platform, "wayland") ? "WAYLAND_DISPLAY" : "DISPLAY");
    }
    return !missing;
}

QtMessageHandler qtMessageHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains("platform plugin")) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "Prasket cannot open the display \"%s\".\n", display ? display : "");
        std::_Exit(1);
    }
    if (qtMessageHandler) qtMessageHandler(type, context, message);
}

}  // namespace

int runApplication(int argc, char** argv)
{
    catchTerminationSignals();
    if (!haveHomeFolder() || !haveDisplay()) return 1;
    qtMessageHandler = qInstallMessageHandler(onQtMessage);
    chooseRasteriserThreads();
    platform::RootGLContext::setApplicationAttributes();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Prasket");
    // Closing a window never quits by itself; the controller decides.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(application);

    AppController::initialize();
    AppController controller;
    setTerminationStopAction([&controller] { controller.stopForTermination(); });
    controller.awakeFromNib();
    // A refused second copy leaves the running copy's log alone: it says why on stderr.
    if (!controller.applicationWillFinishLaunching()) return 0;
    if (!controller.applicationDidFinishLaunching()) {
        // Show the alerts the capability check queued before the program ends.
        QCoreApplication::processEvents();
        controller.applicationWillTerminate();
        return 1;
    }
    // Files named on the command line: plug-in bundles to install.
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        controller.openFile(argument.toStdString());
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&controller] { controller.applicationWillTerminate(); });
    if (terminationRequested()) {
        controller.applicationWillTerminate();
        return 0;
    }
    return application.exec();
}

}  // namespace prasket
