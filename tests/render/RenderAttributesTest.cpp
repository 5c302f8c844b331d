// The per-frame mixer state: defaults, the copy rules the recorder and the reader rely on, the
// channel-count check, and the pool the recording reader draws its frames from.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "render/RenderAttributes.h"
#include "render/RenderAttributesPool.h"

namespace prasket {
namespace {

// Fills the mixer records with distinct values, runs the init and copy functions on them and
// compares field by field. The expect helpers are shared by the tests, and the channel one leaves
// out preparedFrames because a copy keeps the destination's own; tests that care check it
// separately. The frame tests then cover how a capacity becomes a channel count and what a
// mismatch does, and the pool tests take objects until none are left.
void expectCleared(const RenderEffectAttributes& slot)
{
    EXPECT_EQ(slot.blendMode, 0);
    EXPECT_EQ(slot.mix, 0.0f);
    EXPECT_EQ(slot.value1, 0.0f);
    EXPECT_EQ(slot.value2, 0.0f);
    EXPECT_EQ(slot.effectTag, 0);
}

// Every field gets a value distinct from the defaults and from every other slot's, so a copy
// that skips or shifts a slot shows.
RenderEffectAttributes effectNumbered(int n)
{
    // For n = 3 this gives blend mode 3, mix 0.03, values 0.06 and 0.09, and tag 103. Keep n
    // within 1 to 255: 0 would match most defaults and the blend mode is one byte.
    return RenderEffectAttributes{static_cast<uint8_t>(n), 0.01f * n, 0.02f * n, 0.03f * n,
                                  static_cast<uint16_t>(100 + n)};
}

// Floats are compared exactly, since a copy does no arithmetic that could round.
void expectSameEffect(const RenderEffectAttributes& a, const RenderEffectAttributes& b)
{
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_EQ(a.value1, b.value1);
    EXPECT_EQ(a.value2, b.value2);
    EXPECT_EQ(a.effectTag, b.effectTag);
}

// Uses the effect numbers base to base + 10: base 1 takes 1 to 11 and base 20 takes 20 to 30. Two
// channels need bases at least 11 apart, or their effects overlap. The plain fields such as mix do
// not depend on base, so only times and effects tell two filled channels apart.
void fillChannel(RenderChannelAttributes& c, int base)
{
    c.mediaTime = base + 0.5;
    c.mediaRenderTime = base + 0.25;
    c.mix = 0.3f;
    c.brightness = 0.8f;
    c.velocity = -1.5f;
    c.oppositeVelocity = 2.0f;
    c.reserved1 = 7.0f;
    c.reserved2 = 9.0f;
    c.frameBlending = 1;
    c.channelEffect = effectNumbered(base);
    for (int slot = 0; slot < 10; ++slot)
        c.mixerFXEffects[slot] = effectNumbered(base + 1 + slot);
    // Differs from the default 0 and from the 1 that the copy tests put in the destination, so a
    // copy that overwrote the count would show.
    c.preparedFrames = 2;
    c.beat = 3.75f;
}

// The effect numbers 40 and 50 to 57 stay clear of those the channels use, and the three indices
// differ from each other so that swapped fields show.
void fillTransition(RenderTransitionAttributes& t)
{
    t.mix = 0.4f;
    t.transitionTag = 17;
    t.value1 = 0.6f;
    t.holdIndex = 1;
    t.cutIndex = 2;
    t.stayIndex = 3;
    t.renderTime = 12.5;
    t.transitionEffect = effectNumbered(40);
    t.sequencerMix = 0.9f;
    for (int row = 0; row < 8; ++row)
        t.sequencerEffects[row] = effectNumbered(50 + row);
}

void expectSameChannelButPreparedFrames(const RenderChannelAttributes& a, const RenderChannelAttributes& b)
{
    EXPECT_EQ(a.mediaTime, b.mediaTime);
    EXPECT_EQ(a.mediaRenderTime, b.mediaRenderTime);
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_EQ(a.brightness, b.brightness);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.oppositeVelocity, b.oppositeVelocity);
    EXPECT_EQ(a.reserved1, b.reserved1);
    EXPECT_EQ(a.reserved2, b.reserved2);
    EXPECT_EQ(a.frameBlending, b.frameBlending);
    EXPECT_EQ(a.beat, b.beat);
    expectSameEffect(a.channelEffect, b.channelEffect);
    for (int slot = 0; slot < 10; ++slot)
        expectSameEffect(a.mixerFXEffects[slot], b.mixerFXEffects[slot]);
}

// Compares the whole record; a transition has no field that a copy leaves alone.
void expectSameTransition(const RenderTransitionAttributes& a, const RenderTransitionAttributes& b)
{
    EXPECT_EQ(a.mix, b.mix);
    EXPECT_EQ(a.transitionTag, b.transitionTag);
    EXPECT_EQ(a.value1, b.value1);
    EXPECT_EQ(a.holdIndex, b.holdIndex);
    EXPECT_EQ(a.cutIndex, b.cutIndex);
    EXPECT_EQ(a.stayIndex, b.stayIndex);
    EXPECT_EQ(a.renderTime, b.renderTime);
    expectSameEffect(a.transitionEffect, b.transitionEffect);
    EXPECT_EQ(a.sequencerMix, b.sequencerMix);
    for (int row = 0; row < 8; ++row)
        expectSameEffect(a.sequencerEffects[row], b.sequencerEffects[row]);
}

TEST(RenderAttributes, FreshChannelsHaveFullBrightnessAndEverythingElseClearedAndTransitionIsZero)
{
    RenderAttributes frame(2);
    ASSERT_EQ(frame.numChannels(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const RenderChannelAttributes& c = *frame.channelAttributes(i);
        EXPECT_EQ(c.brightness, 1.0f);
        EXPECT_EQ(c.mediaTime, 0.0);
        EXPECT_EQ(c.mediaRenderTime, 0.0);
        EXPECT_EQ(c.mix, 0.0f);
        EXPECT_EQ(c.velocity, 0.0f);
        EXPECT_EQ(c.oppositeVelocity, 0.0f);
        EXPECT_EQ(c.reserved1, 0.0f);
        EXPECT_EQ(c.reserved2, 0.0f);
        EXPECT_EQ(c.frameBlending, 0);
        EXPECT_EQ(c.preparedFrames, 0);
        EXPECT_EQ(c.beat, 0.0f);
        expectCleared(c.channelEffect);
        for (const auto& slot : c.mixerFXEffects)
            expectCleared(slot);
    }
    // Comparing with a fresh record only proves that the two agree, so the lines after it also
    // check some fields against real zeros.
    expectSameTransition(*frame.transitionAttributes(), RenderTransitionAttributes{});
    EXPECT_EQ(frame.transitionAttributes()->renderTime, 0.0);
    for (const auto& row : frame.transitionAttributes()->sequencerEffects)
        expectCleared(row);
}

TEST(RenderAttributes, InitFunctionsResetUsedRecordsAndIgnoreNull)
{
    // The record is filled first, so a reset that skips a field leaves a value that differs from
    // the default.
    RenderChannelAttributes channel;
    fillChannel(channel, 3);
    InitRenderChannelAttributes(&channel);
    expectSameChannelButPreparedFrames(channel, RenderChannelAttributes{});
    EXPECT_EQ(channel.brightness, 1.0f);
    // Checked on its own because the helper above does not compare preparedFrames; a reset clears
    // it, while a copy leaves it.
    EXPECT_EQ(channel.preparedFrames, 0);

    RenderTransitionAttributes transition;
    fillTransition(transition);
    InitRenderTransitionAttributes(&transition);
    expectSameTransition(transition, RenderTransitionAttributes{});

    RenderEffectAttributes effect = effectNumbered(5);
    InitRenderEffectAttributes(&effect);
    expectCleared(effect);

    // These calls pass by returning without a crash. Of the records, only effect is checked
    // afterwards, and it must still be cleared.
    InitRenderChannelAttributes(nullptr);
    InitRenderTransitionAttributes(nullptr);
    InitRenderEffectAttributes(nullptr);
    CopyRenderChannelAttributes(nullptr, &channel);
    CopyRenderChannelAttributes(&channel, nullptr);
    CopyRenderTransitionAttributes(nullptr, &transition);
    CopyRenderEffectAttributes(nullptr, &effect);
    expectCleared(effect);
}

// The count is one byte, as recordings store it.
TEST(RenderAttributes, ChannelCountComesFromTheCapacityInEightBits)
{
    // A negative capacity gives 0 before the cut to eight bits, which alone would turn -5 into
    // 251. Larger ones wrap: 256 becomes 0 and 258 becomes 2.
    const struct {
        int32_t capacity;
        uint32_t channels;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {255, 255}, {256, 0}, {258, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        RenderAttributes frame(c.capacity);
        EXPECT_EQ(frame.numChannels(), c.channels);
        EXPECT_EQ(frame.channelAttributesArray() == nullptr, c.channels == 0);
        // The count itself is the first index out of range and answers null, as do larger ones;
        // with no channels even index 0 is null.
        EXPECT_EQ(frame.channelAttributes(c.channels), nullptr);
        EXPECT_EQ(frame.channelAttributes(1000), nullptr);
        if (c.channels > 0) {
            EXPECT_EQ(frame.channelAttributes(c.channels - 1), &frame.channelAttributesArray()[c.channels - 1]);
        }
        // The transition record exists even in a frame without channels.
        EXPECT_NE(frame.transitionAttributes(), nullptr);
    }
}

TEST(RenderAttributes, ChannelCopyTakesEveryFieldButTheDestinationsPreparedFrames)
{
    RenderChannelAttributes source, destination;
    fillChannel(source, 1);
    // The source holds 2 here, so a 1 after the copy can only be the destination's own value.
    destination.preparedFrames = 1;
    CopyRenderChannelAttributes(&source, &destination);
    expectSameChannelButPreparedFrames(destination, source);
    EXPECT_EQ(destination.preparedFrames, 1);
}

TEST(RenderAttributes, TransitionCopyTakesEveryField)
{
    RenderTransitionAttributes source, destination;
    fillTransition(source);
    CopyRenderTransitionAttributes(&source, &destination);
    expectSameTransition(destination, source);
}

TEST(RenderAttributes, FrameCopyFillsOwnRecordsAndKeepsPreparedFrames)
{
    RenderAttributes source(2), destination(2);
    fillChannel(*source.channelAttributes(0), 1);
    fillChannel(*source.channelAttributes(1), 20);
    fillTransition(*source.transitionAttributes());
    // Only channel 1 is preset. Channel 0 must keep its 0, although both source channels hold 2.
    destination.channelAttributes(1)->preparedFrames = 1;
    // Remembered to prove that the copy writes into the destination's array and does not take over
    // the source's, which would leave two frames sharing records.
    RenderChannelAttributes* const ownRecords = destination.channelAttributesArray();

    destination.copyAttributesFrom(&source);

    EXPECT_EQ(destination.channelAttributesArray(), ownRecords);
    expectSameChannelButPreparedFrames(*destination.channelAttributes(0), *source.channelAttributes(0));
    expectSameChannelButPreparedFrames(*destination.channelAttributes(1), *source.channelAttributes(1));
    EXPECT_EQ(destination.channelAttributes(0)->preparedFrames, 0);
    EXPECT_EQ(destination.channelAttributes(1)->preparedFrames, 1);
    expectSameTransition(*destination.transitionAttributes(), *source.transitionAttributes());
}

TEST(RenderAttributes, FrameCopyFromNullChangesNothingAndFromAnotherCountFailsWithoutCopying)
{
    RenderAttributes destination(2);
    // A null source is a silent no-op, unlike a different channel count, which throws.
    destination.copyAttributesFrom(nullptr);
    expectSameTransition(*destination.transitionAttributes(), RenderTransitionAttributes{});

    RenderAttributes source(3);
    // The source is filled so that even a partial copy before the throw would show in the checks
    // at the end.
    fillChannel(*source.channelAttributes(0), 1);
    fillTransition(*source.transitionAttributes());
    try {
        destination.copyAttributesFrom(&source);
        FAIL() << "a channel-count mismatch must fail";
    } catch (const std::logic_error& error) {
        const std::string what = error.what();
        // The message is searched, not compared whole, because it also carries the name of the
        // function that failed.
        EXPECT_NE(what.find("Error: Number of channels does not match."), std::string::npos) << what;
        EXPECT_NE(what.find("copyAttributesFrom"), std::string::npos) << what;
    }
    // The counts have to be compared before anything is written, so a failed copy leaves the
    // destination at its defaults.
    expectSameChannelButPreparedFrames(*destination.channelAttributes(0), RenderChannelAttributes{});
    expectSameTransition(*destination.transitionAttributes(), RenderTransitionAttributes{});
}

TEST(RenderAttributesPool, HandsOutEachObjectOnceInOrderThenNothing)
{
    RenderAttributesPool pool(3, 2);
    std::set<RenderAttributes*> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.canAllocate());
        auto frame = pool.createRenderAttributes();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->numChannels(), 2u);
        // The set holds bare addresses and the local pointer goes at the end of each round, so
        // three distinct entries also rely on earlier objects not being freed and their memory
        // reused.
        seen.insert(frame.get());
        pool.releaseRenderAttributes();
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(pool.canAllocate());
    EXPECT_EQ(pool.createRenderAttributes(), nullptr);
    // Releasing does not put an object back: after three rounds of create and release the pool is
    // used up, and one more release does not reopen it.
    pool.releaseRenderAttributes();
    EXPECT_FALSE(pool.canAllocate());
    EXPECT_EQ(pool.createRenderAttributes(), nullptr);
}

TEST(RenderAttributesPool, EmptyPoolNeverAllocatesAndTakenObjectsOutliveThePool)
{
    // A negative size acts like an empty pool.
    for (int32_t size : {0, -1}) {
        RenderAttributesPool empty(size, 2);
        EXPECT_FALSE(empty.canAllocate());
        EXPECT_EQ(empty.createRenderAttributes(), nullptr);
    }

    // Declared outside the block so that it outlives the pool. The mix written while the pool
    // exists must still be readable after its destruction, which needs shared ownership of the
    // object.
    std::shared_ptr<RenderAttributes> kept;
    {
        RenderAttributesPool pool(2, 2);
        kept = pool.createRenderAttributes();
        kept->channelAttributes(1)->mix = 0.5f;
    }
    // The reader holds its own reference to the frames it rebuilt.
    EXPECT_EQ(kept->channelAttributes(1)->mix, 0.5f);
}

}  // namespace
}  // namespace prasket
