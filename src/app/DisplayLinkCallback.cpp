#include "app/DisplayLinkCallback.h"

#include <new>
#include <stdexcept>

#include "core/DebugLogger.h"

namespace prasket {

namespace {

// Releases the display lock however the frame ends.
class HeldDisplayLock {
public:
    explicit HeldDisplayLock(platform::DisplayLock* lock) : lock_(lock) {}
    ~HeldDisplayLock()
    {
        if (lock_) lock_->unlock();
    }
    HeldDisplayLock(const HeldDisplayLock&) = delete;
    HeldDisplayLock& operator=(const HeldDisplayLock&) = delete;

private:
    platform::DisplayLock* lock_;
};

}  // namespace

DisplayLinkCallback::DisplayLinkCallback(platform::DisplayLock* displayLock, Hooks hooks)
    : displayLock_(displayLock), hooks_(std::move(hooks))
{
}

bool DisplayLinkCallback::outputFrame(const TimeStamp& now, const TimeStamp& output)
{
    const double frameClock = hooks_.secondsNow();
    if (displayLock_ && !displayLock_->tryLock()) return false;
    HeldDisplayLock held(displayLock_);

    // A failed frame is dropped and the show goes on: the next refresh starts afresh.
    try {
        if (!firstCallDone_.load()) {
            firstCallDone_.store(true);
            if (hooks_.firstFrame) hooks_.firstFrame();
        }
        rateMeter_.countFrame(hooks_.secondsNow(),
                              hooks_.refreshPeriods ? hooks_.refreshPeriods() : FrameRateMeter::RefreshPeriods{});
        if (hooks_.renderFrame) hooks_.renderFrame(output, now, frameClock);
        return true;
    } catch (const std::bad_alloc&) {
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
