// Runs the event loop until a condition holds, for tests of the program in-process. Header-only.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace prasket::test {

// Handles events until `done` answers true or `limit` passes; answers whether it did.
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
