/*
 * Carries one display refresh through lock, set-up, counting and rendering, and turns an exception
 * from those steps into a dropped frame. outputFrame() does the work on the display-link thread
 * and passes what it catches to frameFailed(), which counts the failure, lets the application
 * clean up and logs. The counters and flags are atomics because other threads may read them
 * without the display lock.
 */
#include "app/DisplayLinkCallback.h"

#include <mutex>
#include <new>
#include <stdexcept>

#include "app/FrameTimes.h"
#include "core/DebugLogger.h"

namespace prasket {

DisplayLinkCallback::DisplayLinkCallback(platform::DisplayLock* displayLock, Hooks hooks)
    : displayLock_(displayLock), hooks_(std::move(hooks))
{
}

bool DisplayLinkCallback::outputFrame(const TimeStamp& now, const TimeStamp& output)
{
    // This hook is called without a null check, unlike the others, so it must be set.
    const double frameClock = hooks_.secondsNow();
    // Released however the frame ends.
    std::unique_lock<platform::DisplayLock> held;
    if (displayLock_) {
        if (!displayLock_->tryLock()) {
            if (FrameTimeCounters* times = frametimes::counters()) frametimes::add(times->displayLockMisses, 1);
            return false;
        }
        // tryLock() has already taken the lock; adopting it just adds the unlock. With a null lock
        // `held` stays empty. It is declared outside the try block, so the handlers below still
        // run under the lock.
        held = std::unique_lock(*displayLock_, std::adopt_lock);
    }

    // A failed frame is dropped and the show goes on: the next refresh starts afresh.
    try {
        if (!firstCallDone_.load()) {
            // Set before the hook runs, so a set-up that throws is not repeated on the next
            // refresh.
            firstCallDone_.store(true);
            if (hooks_.firstFrame) hooks_.firstFrame();
        }
        rateMeter_.countFrame(hooks_.secondsNow(),
                              hooks_.refreshPeriods ? hooks_.refreshPeriods() : FrameRateMeter::RefreshPeriods{});
        if (hooks_.renderFrame) hooks_.renderFrame(output, now, frameClock);
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc and logic_error both derive from std::exception, so their handlers have to
        // come before the general one.
        frameFailed(FailureKind::OutOfMemory, "out of memory");
    } catch (const std::logic_error& error) {
        frameFailed(FailureKind::InternalError, error.what());
    } catch (const std::exception& error) {
        frameFailed(FailureKind::OtherError, error.what());
    } catch (...) {
        frameFailed(FailureKind::OtherError, "unknown exception");
    }
    return false;
}

void DisplayLinkCallback::frameFailed(FailureKind kind, const char* what)
{
    failedFrames_.fetch_add(1);
    if (hooks_.abandonFrame) {
        try {
            hooks_.abandonFrame();
        } catch (...) {
            // Nothing more can be released here; the next frame starts afresh anyway.
        }
    }
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    // fetch_or() returns the bits as they were. InternalError is 1, so its bit is 2: the first
    // such failure sees that bit clear and logs, the second finds it set and returns.
    if (loggedKinds_.fetch_or(bit) & bit) return;
    static const char* const kKindNames[] = {"out of memory", "internal error", "error"};
    try {
        DebugLogger::logMessage(std::string("Frame skipped (") + kKindNames[static_cast<unsigned>(kind)] +
                                "): " + what);
    } catch (...) {
        // The log line is lost, not the program.
    }
}

}  // namespace prasket
