#include "app/DisplayLinkCallback.h"

namespace prasket {

DisplayLinkCallback::DisplayLinkCallback(platform::DisplayLock* displayLock, Hooks hooks)
    : displayLock_(displayLock), hooks_(std::move(hooks))
{
}

bool DisplayLinkCallback::outputFrame(const TimeStamp& now, const TimeStamp& output)
{
    const double frameClock = hooks_.secondsNow();
    if (displayLock_ && !displayLock_->tryLock()) return false;

    if (!firstCallDone_.load()) {
        firstCallDone_.store(true);
        if (hooks_.firstFrame) hooks_.firstFrame();
    }
    rateMeter_.countFrame(hooks_.secondsNow(),
                          hooks_.refreshPeriods ? hooks_.refreshPeriods() : FrameRateMeter::RefreshPeriods{});
    if (hooks_.renderFrame) hooks_.renderFrame(output, now, frameClock);

    if (displayLock_) displayLock_->unlock();
    return true;
}

}  // namespace prasket
