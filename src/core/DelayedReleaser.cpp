/*
 * Clears the three parallel lists together, so that their indexes keep matching.
 */
#include "core/DelayedReleaser.h"

namespace prasket {

DelayedReleaser& DelayedReleaser::sharedDelayedReleaser()
{
    static DelayedReleaser shared;
    return shared;
}

void DelayedReleaser::releaseAll()
{
    _objects.clear();
    _objectReleaseTimes.clear();
    _stopDisplayThread.clear();
}

}  // namespace prasket
