// Loads and ejects on the main thread racing the frame loop's display-thread loads. Every
// source made must be torn down exactly once and never used after, and no load may be
// completed twice. Meant to be run in the thread-sanitizer tree as well.
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "DeckFixture.h"

namespace prasket::test {
namespace {

TEST_F(DeckFixture, LoadAndEjectRaceTheDisplayThreadLoad)
{
    // Held, so that no later source can reuse a completed one's address.
    std::set<std::shared_ptr<MediaSource>> completed;
    int completedTwice = 0;
    deck->setCompleteLoadAction(ActionObject<Deck>::actionObject([&](Deck* sender) {
        if (!completed.insert(sender->mediaSource()).second) ++completedTwice;
    }));
    deck->setEjectAction({});

    const long createdBefore = TestSourceCounts::created.load();
    const long tornDownBefore = TestSourceCounts::tornDown.load();
    const long misusesBefore = TestSourceCounts::misuses.load();

    std::atomic<bool> done{false};
    std::atomic<long> displayLoads{0};
    std::thread frameLoop([&] {
        while (!done.load()) {
            if (deck->isLoadedInDisplayThread() && deck->needsDisplayThreadLoad()) {
                deck->doDisplayThreadLoad();
                ++displayLoads;
            }
            std::this_thread::yield();
        }
    });

    std::mt19937 random(12345);
    const char* paths[] = {"/media/comp.tdisp", "/media/clip.tready", "/media/clip-2.tready", "/media/x.tnever"};
    // Runs on until the frame loop has taken enough loads, however the threads are scheduled.
    for (int step = 0; step < 20000 || (displayLoads.load() < 200 && step < 5000000); ++step) {
        switch (random() % 6) {
            case 0:
            case 1:
                deck->loadMedia(std::string(paths[random() % 4]));
                break;
            case 2:
                deck->ejectMedia();
                break;
            case 3:
                if (deck->isLoadedInDisplayThread() && deck->needsDisplayThreadLoadCompletion())
                    deck->completeDisplayThreadLoad();
                break;
            case 4:
                if (deck->isLoadTimerRunning()) deck->pollDeckLoadTimer();
                break;
            default:
                deck->title();
                deck->timeSource();
                std::this_thread::yield();
                break;
        }
    }
    done.store(true);
    frameLoop.join();
    deck->ejectMedia();

    EXPECT_GE(displayLoads.load(), 200);
    EXPECT_EQ(completedTwice, 0);
    EXPECT_EQ(TestSourceCounts::misuses.load(), misusesBefore);
    // Nothing leaked: every source made was taken out of service.
    EXPECT_EQ(TestSourceCounts::created.load() - createdBefore, TestSourceCounts::tornDown.load() - tornDownBefore);
}

}  // namespace
}  // namespace prasket::test
