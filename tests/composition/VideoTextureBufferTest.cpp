/*
 * Checks how a cache of video frames sizes itself, hands out textures and recycles them, inside
 * the GLTest fixture. A frame goes in as a buffer from newImageBuffer, passed to createTextureFrom
 * with a sample number, and is found again by that number. scaleCacheToSize has to come first,
 * because an unsized cache hands out only 0.
 */
#include "media/VideoTextureBuffer.h"

#include <gtest/gtest.h>

#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using VideoTextureBufferTest = test::GLTest;

TEST_F(VideoTextureBufferTest, CapacityFollowsTheMemoryCap)
{
    const struct {
        uint32_t megabytes;
        float width, height;
        // The cap divided by width x height x 4 bytes, rounded down, but at least 2: 20 MiB is
        // 20971520 bytes, and 1228800 bytes per 640x480 frame gives 17. The 5000 MiB cap exceeds
        // what 32 bits can count in bytes.
        uint32_t capacity;
    } cases[] = {
        {20, 640, 480, 17}, {20, 1920, 1080, 2}, {0, 640, 480, 2}, {20, 0, 0, 2}, {5000, 1024, 1024, 1250},
    };
    for (const auto& c : cases) {
        VideoTextureBuffer cache;
        cache.setMaxMemoryMBSize(c.megabytes);
        cache.scaleCacheToSize(c.width, c.height);
        EXPECT_EQ(cache.capacity(), c.capacity) << c.megabytes << " MiB " << c.width << "x" << c.height;
    }
}

TEST_F(VideoTextureBufferTest, TheOldestFrameMakesRoomAndTheNewestWins)
{
    VideoTextureBuffer cache;
    cache.scaleCacheToSize(8, 8);  // no memory: 2 frames
    const GLuint first = cache.createTextureFrom(cache.newImageBuffer(), 7);
    const GLuint second = cache.createTextureFrom(cache.newImageBuffer(), 7);
    ASSERT_NE(first, 0u);
    EXPECT_NE(first, second);
    // Both frames carry sample number 7, so the lookup must prefer the newer while the older still
    // counts as buffered.
    EXPECT_EQ(cache.getTextureForSampleNum(7), second);
    EXPECT_EQ(cache.numFramesBuffered(), 2u);
    // A third frame drops the first, whose texture is the next buffer handed out.
    const GLuint third = cache.createTextureFrom(cache.newImageBuffer(), 9);
    EXPECT_NE(third, 0u);
    EXPECT_EQ(cache.numFramesBuffered(), 2u);
    EXPECT_EQ(cache.newImageBuffer(), first);
    EXPECT_TRUE(cache.hasTextureForSampleNum(9));
    EXPECT_EQ(cache.getTextureForSampleNum(7), second);
    EXPECT_FALSE(cache.hasTextureForSampleNum(8));
    EXPECT_EQ(cache.createTextureFrom(0, 10), 0u);
    // Sizing again empties the cache.
    cache.scaleCacheToSize(16, 16);
    EXPECT_EQ(cache.numFramesBuffered(), 0u);
    EXPECT_FALSE(cache.hasTextureForSampleNum(9));
    EXPECT_NE(cache.createTextureFrom(cache.newImageBuffer(), 1), 0u);
    EXPECT_EQ(cache.numFramesBuffered(), 1u);
}

TEST_F(VideoTextureBufferTest, AnUnsizedCacheHandsOutNothing)
{
    VideoTextureBuffer cache;
    EXPECT_EQ(cache.newImageBuffer(), 0u);
    EXPECT_EQ(cache.createTextureFrom(0, 0), 0u);
}

}  // namespace
}  // namespace prasket
