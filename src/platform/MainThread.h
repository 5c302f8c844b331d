// Calls into the Qt main thread from any thread: the render thread and the worker threads
// queue work here instead of touching windows, timers or main-thread objects themselves.
#pragma once

#include <functional>

namespace prasket::platform {

// Queues `work` to run on the main thread's event loop, after the events already queued.
// Never runs it at once, not even when called on the main thread. False (and nothing queued)
// when there is no application object.
bool runOnMainThread(std::function<void()> work);

// True on the thread of the application object; false everywhere when there is none.
bool isMainThread();

}  // namespace prasket::platform
