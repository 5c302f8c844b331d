#include "app/Application.h"

#include <QApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/AppController.h"
#include "platform/RootGLContext.h"
#include "ui/OutputWindow.h"

namespace prasket {

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT quit through the event loop, so the shutdown sequence runs as for the
// Quit command (a signal handler may do nothing but write to a pipe).
void quitOnTerminationSignals(QApplication& application)
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int runApplication(int argc, char** argv)
{
    platform::RootGLContext::setApplicationAttributes();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Prasket");
    // Closing a window never quits by itself; the controller decides.
    QApplication::setQuitOnLastWindowClosed(false);

    AppController::initialize();
    AppController controller;
    controller.awakeFromNib();
    if (!controller.applicationWillFinishLaunching()) {
        controller.applicationWillTerminate();
        return 0;
    }
    if (!controller.applicationDidFinishLaunching()) {
        // Show the alerts the capability check queued before the program ends.
        QCoreApplication::processEvents();
        controller.applicationWillTerminate();
        return 1;
    }
    quitOnTerminationSignals(application);
    // Until the main window and its menus exist, the output window's right-click menu holds the
    // application's commands.
    auto* menu = new QMenu(controller.outputWindow());
    QAction* fullScreen = menu->addAction("Full Screen");
    QObject::connect(fullScreen, &QAction::triggered, &application, [&controller] { controller.doFullscreen(); });
    menu->addSeparator();
    QAction* quit = menu->addAction("Quit Prasket");
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    controller.outputWindow()->addAction(quit);
    QObject::connect(quit, &QAction::triggered, &application, [&controller] {
        if (controller.applicationShouldTerminate()) QCoreApplication::quit();
    });
    controller.outputWindow()->setContextMenu(menu);
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&controller] { controller.applicationWillTerminate(); });
    return application.exec();
}

}  // namespace prasket
