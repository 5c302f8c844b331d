// Restored window frames are kept within the screens: a hand-edited frame can neither make a
// window larger than the screens together nor overflow the coordinates.
#include <gtest/gtest.h>

#include <climits>

#include "platform/WindowFrames.h"

namespace prasket::platform {
namespace {

TEST(BoundedFrame, FramesAreKeptWithinTheScreensArea)
{
    // Two screens side by side.
    const QRect area(0, 0, 3840, 1080);
    const struct {
        const char* what;
        long long x, y, width, height;
        QRect expected;
    } cases[] = {
        {"a frame on a screen stays", 100, 50, 320, 240, QRect(100, 50, 320, 240)},
        {"across both screens stays", 1800, 0, 400, 300, QRect(1800, 0, 400, 300)},
        {"a huge size is cut to the area", 10, 10, 1000000000, 1000000000, QRect(0, 0, 3840, 1080)},
        {"one over the edge moves inside", 3700, 1000, 320, 240, QRect(3520, 840, 320, 240)},
        {"one on a screen that is gone stays beside", -5000, -5000, 320, 240, QRect(-320, -240, 320, 240)},
        {"coordinates at the end of the range", LLONG_MAX, LLONG_MIN, LLONG_MAX, 240, QRect(3840, -240, 3840, 240)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedFrame(c.x, c.y, c.width, c.height, area), c.expected) << c.what;
}

}  // namespace
}  // namespace prasket::platform
