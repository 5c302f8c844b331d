#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace prasket {

namespace {

int signalPipe[2] = {-1, -1};
bool quitRequested = false;  // main thread
std::function<void()> stopAction;
QSocketNotifier* notifier = nullptr;

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

}  // namespace

void catchTerminationSignals()
{
    if (signalPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void quitOnTerminationSignals(QObject& owner)
{
    if (signalPipe[0] < 0 || notifier) return;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QObject::destroyed, [] { notifier = nullptr; });
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(signalPipe[0], &byte, 1);
        quitRequested = true;
        // An export stops here: otherwise it would run on to its end inside the loops below.
        if (stopAction) stopAction();
        // Read in a modal loop (an alert during launch, the Exporting window), the quit would be
        // lost before the main loop runs again; exit, unlike quit, also ends those loops.
        QCoreApplication::exit(0);
    });
}

void setTerminationStopAction(std::function<void()> stop)
{
    stopAction = std::move(stop);
}

bool terminationRequested()
{
    return quitRequested;
}

void releaseTerminationSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    delete notifier;
    stopAction = nullptr;
    quitRequested = false;
}

}  // namespace prasket
