// The display link's timing contract, driven step by step (no clock involved), and one real
// run that checks only where and whether callbacks arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DisplayLink.h"

namespace prasket::platform {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t k60HzPeriod = 16'666'667;

struct Delivered {
    DisplayLinkTimeStamp now;
    DisplayLinkTimeStamp output;
};

class SteppedDisplayLink : public testing::Test {
protected:
    std::vector<Delivered> delivered;
    DisplayLink link{[this](const DisplayLinkTimeStamp& now, const DisplayLinkTimeStamp& output) {
                         delivered.push_back({now, output});
                     },
                     DisplayLink::Mode::ManualStep};
};

TEST_F(SteppedDisplayLink, StampsNowAndOutputOnePeriodLater)
{
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(link.step(5 * kSecond));
    ASSERT_TRUE(link.step());
    ASSERT_EQ(delivered.size(), 2u);

    const Delivered& first = delivered[0];
    EXPECT_TRUE(first.now.videoTimeValid());
    EXPECT_TRUE(first.output.videoTimeValid());
    EXPECT_EQ(first.now.videoTimeScale, 1'000'000'000);
    EXPECT_EQ(first.now.videoTime, 5 * kSecond);
    EXPECT_EQ(first.output.videoTime, 5 * kSecond + k60HzPeriod);
    EXPECT_DOUBLE_EQ(first.output.videoSeconds(), 5.0 + k60HzPeriod * 1e-9);
    // step() advances by one refresh: the next "now" is the previous output time.
    EXPECT_EQ(delivered[1].now.videoTime, first.output.videoTime);
}

TEST_F(SteppedDisplayLink, NoCallbacksWhileStopped)
{
    EXPECT_FALSE(link.isRunning());
    EXPECT_FALSE(link.step(kSecond));
    ASSERT_TRUE(link.start());
    EXPECT_TRUE(link.step(kSecond));
    link.stop();
    EXPECT_FALSE(link.isRunning());
    EXPECT_FALSE(link.step(2 * kSecond));
    ASSERT_TRUE(link.start());
    EXPECT_TRUE(link.step(3 * kSecond));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(SteppedDisplayLink, RebindingTakesTheNewRateAndUnknownRatesAre60Hz)
{
    struct Case {
        double hertz;
        double period;
    };
    const Case cases[] = {
        {50.0, 0.020},      {120.0, 1.0 / 120.0},
        {0.0, 1.0 / 60.0},  // the screen does not know its rate
        {-5.0, 1.0 / 60.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0 / 60.0},
        {1e6, 1.0 / 60.0},
    };
    ASSERT_TRUE(link.start());
    std::int64_t time = kSecond;
    for (const Case& c : cases) {
        link.setRefreshRate(c.hertz);
        EXPECT_NEAR(link.nominalOutputVideoRefreshPeriod(), c.period, 1e-9) << c.hertz;
        // Nothing measured on this screen yet: the actual period is the nominal one.
        EXPECT_NEAR(link.actualOutputVideoRefreshPeriod(), c.period, 1e-9) << c.hertz;
        ASSERT_TRUE(link.step(time));
        ASSERT_TRUE(link.step());
        EXPECT_NEAR((delivered.back().now.videoTime - time) * 1e-9, c.period, 1e-9) << c.hertz;
        time += kSecond;
    }
    link.bindToScreen(nullptr);
    EXPECT_NEAR(link.nominalOutputVideoRefreshPeriod(), 1.0 / 60.0, 1e-9);
}

TEST_F(SteppedDisplayLink, ActualPeriodIsMeasuredPerRefresh)
{
    ASSERT_TRUE(link.start());
    // Refreshes arriving every 20 ms on a nominal 60 Hz screen.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(link.step(kSecond + i * 20'000'000));
    EXPECT_NEAR(link.actualOutputVideoRefreshPeriod(), 0.020, 1e-9);
    // A gap of two refreshes (a skipped one) counts as two periods, not one long one.
    ASSERT_TRUE(link.step(kSecond + 4 * 20'000'000 + 40'000'000));
    EXPECT_NEAR(link.actualOutputVideoRefreshPeriod(), 0.020, 1e-9);
}

TEST(DisplayLinkThread, CallsBackOnItsOwnThreadUntilStopped)
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::thread::id> callbackThreads;
    std::atomic<bool> stopped{false}, calledAfterStop{false};

    DisplayLink link([&](const DisplayLinkTimeStamp&, const DisplayLinkTimeStamp&) {
        if (stopped.load()) calledAfterStop.store(true);
        std::lock_guard guard(mutex);
        callbackThreads.push_back(std::this_thread::get_id());
        arrived.notify_all();
    });
    ASSERT_TRUE(link.start());
    EXPECT_TRUE(link.isRunning());
    {
        std::unique_lock guard(mutex);
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(10), [&] { return callbackThreads.size() >= 3; }));
    }
    link.stop();
    stopped.store(true);
    EXPECT_FALSE(link.isRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a stray callback
    EXPECT_FALSE(calledAfterStop.load());

    std::lock_guard guard(mutex);
    for (const std::thread::id id : callbackThreads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, callbackThreads.front());
    }
}

}  // namespace
}  // namespace prasket::platform
