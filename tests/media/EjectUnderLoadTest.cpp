// Eject while the decode thread is in the middle of a group of pictures of a 1080p clip, many
// times over: the thread must be stopped and joined before anything it uses is freed (run this
// in the sanitizer trees to see the difference), while the pictures it decoded into the deck's
// pool are still held by the ring.
#include <gtest/gtest.h>

#include "media/MediaSourceBuffer.h"
#include "media/PixelBufferAllocator.h"
#include "media/VideoFixtures.h"
#include "media/VideoSource.h"

namespace prasket {
namespace {

using test::waitUntil;

TEST(EjectUnderLoadTest, EjectMidGroupStopsAndJoinsDecodeThreadEveryTime)
{
    VideoSource::load();
    const auto clip = test::largeClip();
    ASSERT_FALSE(clip.empty());
    auto allocator = std::make_shared<PixelBufferAllocator>();
    for (int round = 0; round < 100; ++round) {
        auto source = std::dynamic_pointer_cast<VideoSource>(
            MediaSource::mediaSourceWithFile(clip.string(), nullptr, {1920, 1080}, 20));
        ASSERT_TRUE(source);
        source->setCacheSize(100);
        source->setPixelBufferAllocator(allocator);
        ASSERT_TRUE(waitUntil([&] { return source->isMediaAlmostReady(); }, 20.0));
        source->completeLoad();
        ASSERT_TRUE(source->isThreaded());
        // A different place each round, so the thread is caught at different points of a group.
        const double time = 0.37 * (round % 10) + 0.01 * round;
        source->setMediaTime(time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, (round % 2) ? 1.0 : -1.0);
        const uint64_t wanted = 1 + round % 7;
        waitUntil([&] { return source->packetsDecoded() >= wanted; }, 5.0);
        source->prepareForEject();
        EXPECT_FALSE(source->isDecodeThreadRunning());
        source->setPixelBufferAllocator(nullptr);
        source->mainThreadDealloc();
        source.reset();
    }
    // The decoder wrote its pictures into the deck's pool, which outlives every source.
    EXPECT_GT(allocator->poolGeneration(), 0);
}

}  // namespace
}  // namespace prasket
