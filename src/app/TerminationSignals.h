// SIGTERM (what a logout sends), SIGINT and SIGHUP quit the program through the event loop, so
// that the shutdown sequence runs as for the Quit command: whatever runs is stopped first (an
// export ends as its Cancel ends it, its partial movie removed), then every event loop ends with
// the exit status 0. A signal handler may do nothing but write to a pipe; the main thread reads
// it through a socket notifier, also inside the nested loops of an export or a modal window.
//
// Threads: the handler on any thread; everything else on the main thread.
#pragma once

#include <functional>

class QObject;

namespace prasket {

// Installs the handlers. Done first at launch, before anything exists that quit must save: a
// signal that comes during launch waits in the pipe until the event loop reads it.
void catchTerminationSignals();
// From now on a caught signal is read on the main thread (`owner`'s), runs the stop action and
// ends the event loops with 0.
void quitOnTerminationSignals(QObject& owner);
// What must stop before the event loops end (none: nothing). Main thread.
void setTerminationStopAction(std::function<void()> stop);
// Whether a signal has asked the program to quit.
bool terminationRequested();
// Gives the three signals their default handling back (tests).
void releaseTerminationSignals();

}  // namespace prasket
