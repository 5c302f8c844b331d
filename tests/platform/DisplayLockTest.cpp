// The display lock must let a waiting main thread in after at most the running frame, however
// tightly the render thread retries; these tests order the threads by the lock's own waiting
// count, so they need no timing.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/DisplayLock.h"

namespace prasket::platform {
namespace {

// Spins until `condition` holds; false after a generous safety limit (a hung test fails
// instead of hanging).
template <typename Condition>
bool eventually(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(DisplayLock, TryLockTakesOnlyAFreeLock)
{
    DisplayLock lock;
    EXPECT_FALSE(lock.isLocked());
    ASSERT_TRUE(lock.tryLock());
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
    EXPECT_FALSE(lock.isLocked());

    // An unlock of a free lock must not hand out a turn that nobody holds.
    lock.unlock();
    ASSERT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
}

TEST(DisplayLock, RenderThreadTryFailsWhileTheMainThreadWaits)
{
    DisplayLock lock;
    ASSERT_TRUE(lock.tryLock());  // a frame is running

    std::promise<void> acquired, release;
    std::thread mainThread([&] {
        lock.lock();
        acquired.set_value();
        release.get_future().wait();
        lock.unlock();
    });
    ASSERT_TRUE(eventually([&] { return lock.waitingCount() == 1; }));

    // The frame ends and the render thread at once tries the next refresh: the waiter goes first.
    lock.unlock();
    EXPECT_FALSE(lock.tryLock());
    acquired.get_future().wait();
    EXPECT_FALSE(lock.tryLock());  // held by the main thread now

    release.set_value();
    mainThread.join();
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(DisplayLock, WaitersAreServedInArrivalOrder)
{
    DisplayLock lock;
    ASSERT_TRUE(lock.tryLock());

    std::vector<int> order;  // written only under the lock
    std::vector<std::thread> waiters;
    for (int waiter = 1; waiter <= 3; ++waiter) {
        waiters.emplace_back([&lock, &order, waiter] {
            lock.lock();
            order.push_back(waiter);
            lock.unlock();
        });
        ASSERT_TRUE(eventually([&] { return lock.waitingCount() == waiter; }));
    }
    lock.unlock();
    for (std::thread& waiter : waiters)
        waiter.join();

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(lock.isLocked());
}

}  // namespace
}  // namespace prasket::platform
