// The watch over a GL window's native surface on a real X server: one watch a window, found again
// among the other objects the window holds.
#include <gtest/gtest.h>

#include <QObject>
#include <QWindow>

#include "platform/NativeSurfaceWatch.h"
#include "support/WidgetTestApp.h"

namespace prasket::platform {
namespace {

TEST(NativeSurfaceWatch, AWindowHoldingOtherObjectsGetsAndKeepsAWatchOfItsOwn)
{
    PRASKET_REQUIRE_WIDGETS();
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.resize(32, 24);
    // Other helpers hang on windows too (the output window's surface has several); taking one of
    // them for the watch read memory that is not a watch.
    new QObject(&window);
    window.create();
    new QObject(&window);

    const NativeSurfaceWatch::Usable first = NativeSurfaceWatch::watch(window, nullptr);
    const NativeSurfaceWatch::Usable again = NativeSurfaceWatch::watch(window, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again) << "a second watch of one window";
    EXPECT_TRUE(first->load()) << "the made native surface is usable";
    EXPECT_EQ(window.children().size(), 3);
}

}  // namespace
}  // namespace prasket::platform
