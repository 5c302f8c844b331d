// Runs the event loop of a test that drives the whole program: until a condition holds or a time
// limit passes. Header-only.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace prasket::test {

// Handles events until `done` answers true (true) or `limit` passes (false).
template <class Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace prasket::test
