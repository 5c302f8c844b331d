// The sampler's per-frame state: defaults, copies that leave the frame's own prepared-frame
// count and stamp alone, the channel-count check, and the equality the recorder relies on.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "render/RenderSampleAttributes.h"

namespace prasket {
namespace {

// Builds sampler attribute objects by hand, copies and compares them, first the sampler-wide
// record, then one channel, then the whole channel array. The helper here gives a channel's fields
// values that differ from a fresh channel's, so a field that a copy misses or a comparison skips
// shows up. The single-channel tests use it directly; the array test runs it on eight channels and
// varies just the media time, so that each channel can be told from its neighbours.
void fill(RenderSampleChannelAttributes& c, double mediaTime)
{
    c._mediaTime = mediaTime;
    c._display = 1;
    c._compositionMode = 12;
    c._useAlpha = 0;
    c._scale = 0.5f;
    c._offsetX = -0.25f;
    c._offsetY = 0.75f;
    c._preparedFrames = 2;
    c._renderTime = 3.0;
}

TEST(RenderSampleAttributes, CopyAndEqualityCoverMixAndOutputChannel)
{
    RenderSampleAttributes fresh;
    EXPECT_EQ(fresh._mix, 0.0f);
    EXPECT_EQ(fresh._outputChannel, 0);

    RenderSampleAttributes source, copy;
    source._mix = 0.6f;
    source._outputChannel = 2;
    source._renderTime = 5.0;
    copy.copySampleAttributesFrom(&source);
    // A null source must leave the target as it is. It comes after the real copy, so a reset to
    // defaults would fail the checks below.
    copy.copySampleAttributesFrom(nullptr);
    EXPECT_EQ(copy._mix, 0.6f);
    EXPECT_EQ(copy._outputChannel, 2);
    // The source's stamp of 5.0 stays behind, and the equality on the next line holds although the
    // stamps differ.
    EXPECT_EQ(copy._renderTime, 0.0);
    EXPECT_TRUE(copy.isEqualToRenderSampleInputs(&source));
    EXPECT_FALSE(copy.isEqualToRenderSampleInputs(nullptr));
    copy._outputChannel = 1;
    EXPECT_FALSE(copy.isEqualToRenderSampleInputs(&source));
    // The channel goes back to 2 before the mix changes, so the next inequality can come from 0.5
    // against 0.6 alone.
    copy._outputChannel = 2;
    copy._mix = 0.5f;
    EXPECT_FALSE(copy.isEqualToRenderSampleInputs(&source));
}

// Alpha and scale start at 1, so a channel whose bytes are merely zeroed is not a fresh one.
TEST(RenderSampleChannelAttributes, FreshUsesAlphaAtFullScale)
{
    RenderSampleChannelAttributes c;
    EXPECT_EQ(c._mediaTime, 0.0);
    EXPECT_EQ(c._display, 0);
    EXPECT_EQ(c._compositionMode, 0);
    EXPECT_EQ(c._useAlpha, 1);
    EXPECT_EQ(c._scale, 1.0f);
    EXPECT_EQ(c._offsetX, 0.0f);
    EXPECT_EQ(c._offsetY, 0.0f);
    EXPECT_EQ(c._preparedFrames, 0);
}

TEST(RenderSampleChannelAttributes, CopyTakesAllButPreparedFramesAndRenderTime)
{
    RenderSampleChannelAttributes source, copy;
    fill(source, 1.5);
    // The value 1 differs from the fresh 0 and from the source's 2, so the check below tells a
    // kept count from a reset or a copied one.
    copy._preparedFrames = 1;
    copy.copyRenderSampleChannelAttributesFrom(&source);
    copy.copyRenderSampleChannelAttributesFrom(nullptr);
    EXPECT_EQ(copy._mediaTime, 1.5);
    EXPECT_EQ(copy._display, 1);
    EXPECT_EQ(copy._compositionMode, 12);
    EXPECT_EQ(copy._useAlpha, 0);
    EXPECT_EQ(copy._scale, 0.5f);
    EXPECT_EQ(copy._offsetX, -0.25f);
    EXPECT_EQ(copy._offsetY, 0.75f);
    EXPECT_EQ(copy._preparedFrames, 1);
    EXPECT_EQ(copy._renderTime, 0.0);
    // Neither the prepared-frame count nor the stamp takes part in equality.
    EXPECT_TRUE(copy.isEqualToRenderSampleChannelAttributes(source));
}

TEST(RenderSampleChannelAttributes, EqualityNoticesEveryOtherField)
{
    RenderSampleChannelAttributes base;
    fill(base, 2.0);
    // Each entry moves one field away from the value fill gave it; entry 3, for example, turns
    // alpha from 0 back to 1.
    const std::vector<std::function<void(RenderSampleChannelAttributes&)>> changes = {
        [](auto& c) { c._mediaTime = 2.5; }, [](auto& c) { c._display = 0; },  [](auto& c) { c._compositionMode = 0; },
        [](auto& c) { c._useAlpha = 1; },    [](auto& c) { c._scale = 1.0f; }, [](auto& c) { c._offsetX = 0.0f; },
        [](auto& c) { c._offsetY = 0.0f; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A new copy per round keeps the changes from piling up. Otherwise the media time changed
        // in round 0 would make every later round unequal and hide a field that the comparison
        // ignores.
        RenderSampleChannelAttributes changed;
        changed.copyRenderSampleChannelAttributesFrom(&base);
        changes[i](changed);
        EXPECT_FALSE(changed.isEqualToRenderSampleChannelAttributes(base)) << "change " << i;
    }
}

TEST(RenderSampleChannelsAttributes, ChannelCountComesFromTheCapacityInEightBits)
{
    // The count is the capacity's low eight bits: 264 is 256 + 8 and gives 8, while 256 gives 0. A
    // negative capacity gives 0 too, although the low eight bits of -1 would be 255.
    const struct {
        int32_t capacity;
        uint32_t channels;
    } cases[] = {{-1, 0}, {0, 0}, {8, 8}, {255, 255}, {256, 0}, {264, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        RenderSampleChannelsAttributes channels(c.capacity);
        EXPECT_EQ(channels.numChannels(), c.channels);
        EXPECT_EQ(channels.sampleChannelAttributesArray() == nullptr, c.channels == 0);
        // An index equal to the count is the first one out of range and gives null; with no
        // channels that is already index 0.
        EXPECT_EQ(channels.sampleChannelAttributes(c.channels), nullptr);
        if (c.channels > 0) {
            const RenderSampleChannelAttributes* last = channels.sampleChannelAttributes(c.channels - 1);
            ASSERT_NE(last, nullptr);
            // The lookup by index and the raw array must lead to the same object, so a write
            // through one is seen through the other.
            EXPECT_EQ(last, &channels.sampleChannelAttributesArray()[c.channels - 1]);
            EXPECT_EQ(last->_useAlpha, 1);
        }
    }
}

TEST(RenderSampleChannelsAttributes, CopyFillsEveryChannelAndAnotherCountFails)
{
    RenderSampleChannelsAttributes source(8), copy(8);
    for (uint32_t i = 0; i < 8; ++i)
        fill(*source.sampleChannelAttributes(i), i + 0.5);
    copy.copySampleChannelsAttributesFrom(nullptr);
    copy.copySampleChannelsAttributesFrom(&source);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(copy.sampleChannelAttributes(i)->_mediaTime, i + 0.5);
        // The source channels hold a count of 2, so 0 here shows that the array copy follows the
        // single-channel rule and leaves the count alone.
        EXPECT_EQ(copy.sampleChannelAttributes(i)->_preparedFrames, 0);
    }
    EXPECT_TRUE(copy.isEqualToRenderSampleChannelsAttributes(&source));

    RenderSampleChannelsAttributes other(2);
    try {
        other.copySampleChannelsAttributesFrom(&source);
        // Reached when the copy returns without throwing; FAIL records the failure and leaves the
        // test.
        FAIL() << "a channel-count mismatch must fail";
    } catch (const std::logic_error& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("Error: Number of sample channels does not match."), std::string::npos) << what;
        EXPECT_NE(what.find("copySampleChannelsAttributesFrom"), std::string::npos) << what;
    }
    // The refused copy must not have started: channel 0 would hold 0.5 if the channels that fit
    // had been copied first.
    EXPECT_EQ(other.sampleChannelAttributes(0)->_mediaTime, 0.0);
}

TEST(RenderSampleChannelsAttributes, EqualityNeedsTheSameCountAndEqualChannels)
{
    RenderSampleChannelsAttributes a(8), b(8), four(4), noneA(0), noneB(0);
    EXPECT_TRUE(a.isEqualToRenderSampleChannelsAttributes(&b));
    EXPECT_FALSE(a.isEqualToRenderSampleChannelsAttributes(nullptr));
    EXPECT_FALSE(a.isEqualToRenderSampleChannelsAttributes(&four));
    // Two objects without channels are equal even though neither has an array to compare.
    EXPECT_TRUE(noneA.isEqualToRenderSampleChannelsAttributes(&noneB));
    // The change sits in the last channel, so a comparison that stops early would miss it.
    b.sampleChannelAttributes(7)->_offsetY = 0.1f;
    EXPECT_FALSE(a.isEqualToRenderSampleChannelsAttributes(&b));
    // With the offset restored, the prepared-frame count is the one difference left, and it must
    // not break equality.
    b.sampleChannelAttributes(7)->_offsetY = 0.0f;
    b.sampleChannelAttributes(7)->_preparedFrames = 2;
    EXPECT_TRUE(a.isEqualToRenderSampleChannelsAttributes(&b));
}

}  // namespace
}  // namespace prasket
