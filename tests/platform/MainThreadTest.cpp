// Work queued to the main thread runs there, later, in the order it was queued.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <thread>
#include <vector>

#include "support/WidgetTestApp.h"
#include "platform/MainThread.h"

namespace prasket::platform {
namespace {

TEST(MainThread, QueuedWorkRunsOnTheMainThreadInOrder)
{
    PRASKET_REQUIRE_WIDGETS();
    EXPECT_TRUE(isMainThread());

    std::vector<int> order;
    std::vector<bool> onMainThread;
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(runOnMainThread([&order, &onMainThread, i] {
                order.push_back(i);
                onMainThread.push_back(isMainThread());
            }));
        }
    });
    worker.join();
    // Queued from the main thread as well: never run at once.
    runOnMainThread([&order] { order.push_back(4); });
    EXPECT_TRUE(order.empty());

    QElapsedTimer limit;
    limit.start();
    while (order.size() < 4 && limit.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace prasket::platform
