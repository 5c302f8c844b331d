// The display-link callback's shape: try the lock, set up once, count, render, release; a
// refresh that does not get the lock leaves everything untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/DisplayLinkCallback.h"
#include "core/DebugLogger.h"
#include "platform/DisplayLink.h"

namespace prasket {
namespace {

using platform::DisplayLinkTimeStamp;

DisplayLinkTimeStamp stampAt(double seconds)
{
    DisplayLinkTimeStamp stamp;
    stamp.videoTime = static_cast<std::int64_t>(seconds * 1e9);
    stamp.videoTimeScale = DisplayLinkTimeStamp::kNanosecondTimeScale;
    stamp.flags = DisplayLinkTimeStamp::kVideoTimeValid;
    return stamp;
}

class DisplayLinkCallbackTest : public testing::Test {
protected:
    DisplayLinkCallback makeCallback(platform::DisplayLock* lock)
    {
        DisplayLinkCallback::Hooks hooks;
        hooks.secondsNow = [this] { return clock += 0.001; };
        hooks.refreshPeriods = [] { return FrameRateMeter::RefreshPeriods{1.0 / 60.0, 1.0 / 60.0}; };
        hooks.firstFrame = [this] { events.push_back("set-up"); };
        hooks.renderFrame = [this](const DisplayLinkTimeStamp& output, const DisplayLinkTimeStamp& now, double t) {
            events.push_back("frame");
            lockHeldDuringFrame = displayLock.isLocked();
            lastOutput = output;
            lastNow = now;
            lastSecondsNow = t;
        };
        return DisplayLinkCallback(lock, std::move(hooks));
    }

    platform::DisplayLock displayLock;
    double clock = 100.0;
    std::vector<std::string> events;
    bool lockHeldDuringFrame = false;
    DisplayLinkTimeStamp lastOutput, lastNow;
    double lastSecondsNow = 0.0;
};

TEST_F(DisplayLinkCallbackTest, FirstFrameSetUpRunsOnceEvenAfterSkippedRefreshes)
{
    DisplayLinkCallback callback = makeCallback(&displayLock);
    displayLock.lock();  // the main thread holds the display lock
    for (int refresh = 0; refresh < 3; ++refresh)
        EXPECT_FALSE(callback.outputFrame(stampAt(1), stampAt(2)));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(callback.displayLinkFirstCallDone());
    EXPECT_EQ(callback.rateMeter().frameCounter(), 0);  // skipped refreshes are not counted
    EXPECT_EQ(callback.rateMeter().lastRateTime(), 0.0);
    EXPECT_TRUE(displayLock.isLocked());  // and the main thread's hold is untouched
    displayLock.unlock();

    for (int refresh = 0; refresh < 3; ++refresh)
        EXPECT_TRUE(callback.outputFrame(stampAt(1), stampAt(2)));
    EXPECT_EQ(events, (std::vector<std::string>{"set-up", "frame", "frame", "frame"}));
    EXPECT_TRUE(callback.displayLinkFirstCallDone());
}

TEST_F(DisplayLinkCallbackTest, FrameRunsUnderTheLockWithTheStampsAndTheEarlyClock)
{
    DisplayLinkCallback callback = makeCallback(&displayLock);
    ASSERT_TRUE(callback.outputFrame(stampAt(7.0), stampAt(7.5)));
    EXPECT_TRUE(lockHeldDuringFrame);
    EXPECT_FALSE(displayLock.isLocked());
    EXPECT_EQ(lastNow.videoTime, stampAt(7.0).videoTime);
    EXPECT_EQ(lastOutput.videoTime, stampAt(7.5).videoTime);
    // The clock read before the lock was tried reaches the frame; the rate takes a later one.
    EXPECT_DOUBLE_EQ(lastSecondsNow, 100.001);
    EXPECT_DOUBLE_EQ(callback.rateMeter().lastRateTime(), 100.002);
}

TEST_F(DisplayLinkCallbackTest, WithoutALockEveryRefreshRenders)
{
    DisplayLinkCallback callback = makeCallback(nullptr);
    displayLock.lock();  // not the callback's lock: irrelevant to it
    EXPECT_TRUE(callback.outputFrame(stampAt(1), stampAt(2)));
    EXPECT_TRUE(callback.outputFrame(stampAt(2), stampAt(3)));
    EXPECT_EQ(events, (std::vector<std::string>{"set-up", "frame", "frame"}));
    displayLock.unlock();
}

TEST_F(DisplayLinkCallbackTest, DrivenByTheDisplayLink)
{
    DisplayLinkCallback callback = makeCallback(&displayLock);
    platform::DisplayLink link(std::ref(callback), platform::DisplayLink::Mode::ManualStep);
    link.setRefreshRate(50.0);
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(link.step(3'000'000'000));
    EXPECT_EQ(lastNow.videoTime, 3'000'000'000);
    EXPECT_EQ(lastOutput.videoTime, 3'020'000'000);

    displayLock.lock();
    EXPECT_TRUE(link.step());  // the link runs on; the callback skips the refresh
    displayLock.unlock();
    ASSERT_TRUE(link.step());
    EXPECT_EQ(lastNow.videoTime, 3'040'000'000);
    EXPECT_EQ(events, (std::vector<std::string>{"set-up", "frame", "frame"}));
}

int logLinesContaining(const std::string& text)
{
    std::ifstream log(DebugLogger::sharedDebugLogger()->logPath());
    int count = 0;
    for (std::string line; std::getline(log, line);)
        count += line.find(text) != std::string::npos;
    return count;
}

// A frame that throws is dropped with the lock released and what it held handed back; the next
// refresh renders. Each kind of failure is logged once however often it recurs.
TEST_F(DisplayLinkCallbackTest, AFrameThatThrowsIsDroppedAndTheNextOneRuns)
{
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    struct Case {
        const char* logged;
        int lines;  // the kind "error" was logged already when the last case comes
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"Frame skipped (internal error): renderBegin: injected", 1,
         [] { throw std::logic_error("renderBegin: injected"); }},
        {"Frame skipped (out of memory)", 1, [] { throw std::bad_alloc(); }},
        {"Frame skipped (error): disk gone", 1, [] { throw std::runtime_error("disk gone"); }},
        {"Frame skipped (error): unknown exception", 0, [] { throw 42; }},
    };
    std::function<void()> raise;
    int abandoned = 0;
    DisplayLinkCallback::Hooks hooks;
    hooks.secondsNow = [this] { return clock += 0.001; };
    hooks.renderFrame = [&](const DisplayLinkTimeStamp&, const DisplayLinkTimeStamp&, double) {
        if (raise) raise();
        events.push_back("frame");
    };
    hooks.abandonFrame = [&] {
        EXPECT_TRUE(displayLock.isLocked());  // released only after the application let go
        ++abandoned;
    };
    DisplayLinkCallback callback(&displayLock, std::move(hooks));

    int failures = 0;
    for (const Case& c : cases) {
        raise = c.raise;
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_FALSE(callback.outputFrame(stampAt(1), stampAt(2))) << c.logged;
            ++failures;
            EXPECT_FALSE(displayLock.isLocked()) << c.logged;
        }
        raise = nullptr;
        EXPECT_TRUE(callback.outputFrame(stampAt(1), stampAt(2))) << c.logged;
        EXPECT_EQ(logLinesContaining(c.logged), c.lines) << c.logged;
    }
    EXPECT_EQ(abandoned, failures);
    EXPECT_EQ(callback.failedFrames(), uint64_t(failures));
    EXPECT_EQ(events.size(), std::size(cases));
}

}  // namespace
}  // namespace prasket
