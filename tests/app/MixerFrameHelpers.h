// Helpers of the tests that run the mixer half of the frame: a deck source that records the
// clock it is given, and display-link time stamps in seconds.
#pragma once

#include <cmath>

#include "TestMediaSources.h"
#include "platform/DisplayLinkTimeStamp.h"

namespace prasket::test {

// A source that records the clock it is given.
class ClockedSource : public TestSource {
public:
    ClockedSource() : TestSource(Kind::Ready, "/m/clip.tready", nullptr, {64, 48}, 0) {}
    void setMediaTime(double time, int timeLogic, double, int, double velocity) override
    {
        mediaTime = time;
        logic = timeLogic;
        externalVelocity = velocity;
    }
    double mediaTime = -1.0;
    int logic = -1;
    double externalVelocity = 0.0;
};

inline platform::DisplayLinkTimeStamp stamp(double seconds, bool valid = true)
{
    platform::DisplayLinkTimeStamp result;
    result.videoTimeScale = platform::DisplayLinkTimeStamp::kNanosecondTimeScale;
    result.videoTime = std::llround(seconds * 1e9);
    result.flags = valid ? platform::DisplayLinkTimeStamp::kVideoTimeValid : 0;
    return result;
}

}  // namespace prasket::test
