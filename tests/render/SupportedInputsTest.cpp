// The decks' song and audio inputs per frame. The recorder drops a frame's inputs when they
// equal the last queued ones, so equality must notice a new song string object even with the
// same text, and the copy must share (not duplicate) the string objects.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/SupportedInputs.h"

namespace prasket {
namespace {

// Checks the inputs of one deck first and then the container that holds a channel per deck. This
// helper makes a new string object on each call, so two calls with the same characters give equal
// text at different addresses, which is what the identity checks need. The container tests judge
// whole channels by the single-channel equality, so a failure there is best read after the
// single-channel results.
SharedString text(const char* s)
{
    return std::make_shared<const std::string>(s);
}

void fill(SupportedChannelInputs& c, float base)
{
    c._audioLevel = base;
    for (int band = 0; band < 8; ++band)
        c._audioSpectrum[band] = base + 0.1f * band;
    c._BPM = 128.0f;
    c.setTitle(text("Title"));
    c.setArtist(text("Artist"));
    c.setAlbum(text("Album"));
}

TEST(SupportedChannelInputs, FreshHasTempo120AndNoStrings)
{
    SupportedChannelInputs c;
    EXPECT_EQ(c._audioLevel, 0.0f);
    for (float band : c._audioSpectrum)
        EXPECT_EQ(band, 0.0f);
    EXPECT_EQ(c._BPM, 120.0f);
    EXPECT_EQ(c._mediaTitle, nullptr);
    EXPECT_EQ(c._mediaArtist, nullptr);
    EXPECT_EQ(c._mediaAlbum, nullptr);
    // Both sides have null strings here, and null must compare equal to null.
    EXPECT_TRUE(c.isEqualToSupportedChannelInputs(SupportedChannelInputs{}));
}

TEST(SupportedChannelInputs, CopySharesTheStringObjectsAndThenCompareEqual)
{
    SupportedChannelInputs source, copy;
    fill(source, 0.5f);
    copy.copyFromSupportedChannelInputs(source);
    EXPECT_EQ(copy._audioLevel, 0.5f);
    EXPECT_EQ(copy._audioSpectrum, source._audioSpectrum);
    EXPECT_EQ(copy._BPM, 128.0f);
    // Comparing the addresses, not the text, proves that the object is shared; a duplicate with
    // the same characters would fail.
    EXPECT_EQ(copy._mediaTitle.get(), source._mediaTitle.get());
    EXPECT_EQ(copy._mediaArtist.get(), source._mediaArtist.get());
    EXPECT_EQ(copy._mediaAlbum.get(), source._mediaAlbum.get());
    EXPECT_TRUE(copy.isEqualToSupportedChannelInputs(source));

    SupportedChannelInputs cleared;
    copy.copyFromSupportedChannelInputs(cleared);
    EXPECT_EQ(copy._mediaTitle, nullptr);
    // Copying from an empty channel made the copy let go of its share, so the count drops from 2
    // to 1 and the source is the sole owner.
    EXPECT_EQ(source._mediaTitle.use_count(), 1);
}

// Each change on its own must make the copy unequal; a new string object with the same text
// counts as a change.
TEST(SupportedChannelInputs, EqualityNoticesEveryNumberAndStringIdentity)
{
    SupportedChannelInputs base;
    fill(base, 0.25f);
    // The spectrum is changed at its first and last band, to catch a comparison that leaves out
    // either end.
    const std::vector<std::function<void(SupportedChannelInputs&)>> changes = {
        [](auto& c) { c._audioLevel = 0.9f; },       [](auto& c) { c._audioSpectrum[0] = 0.9f; },
        [](auto& c) { c._audioSpectrum[7] = 0.9f; }, [](auto& c) { c._BPM = 127.0f; },
        [](auto& c) { c.setTitle(text("Title")); },  [](auto& c) { c.setArtist(text("Artist")); },
        [](auto& c) { c.setAlbum(text("Album")); },  [](auto& c) { c.setAlbum(nullptr); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // The fresh copy shares base's strings and so starts out equal. In round 4 the new "Title"
        // object is then the single difference.
        SupportedChannelInputs changed;
        changed.copyFromSupportedChannelInputs(base);
        changes[i](changed);
        EXPECT_FALSE(changed.isEqualToSupportedChannelInputs(base)) << "change " << i;
    }
}

TEST(SupportedInputs, FreshHoldsOneDefaultChannelPerDeck)
{
    SupportedInputs inputs(2);
    EXPECT_EQ(inputs._renderTime, 0.0);
    // The count has to hold before channel 1 is dereferenced below, so a wrong one ends the test
    // here.
    ASSERT_EQ(inputs.numChannels(), 2u);
    ASSERT_NE(inputs.channelInputs(0), inputs.channelInputs(1));
    EXPECT_EQ(inputs.channelInputs(1)->_BPM, 120.0f);
    EXPECT_EQ(inputs.channelInputs(2), nullptr);
    SupportedInputs none(0);
    EXPECT_EQ(none.numChannels(), 0u);
    EXPECT_EQ(none.channelInputs(0), nullptr);
}

TEST(SupportedInputs, CopyWithTheSameCountTakesTheRenderTimeTooAndOtherCountsChangeNothing)
{
    SupportedInputs source(2);
    source._renderTime = 7.5;
    fill(*source.channelInputs(0), 0.1f);
    fill(*source.channelInputs(1), 0.2f);

    // Three channels against the source's two: the copy must do nothing at all, so the stamp stays
    // 1.0 instead of 7.5. Channels 0 and 1 exist on both sides, so a partial copy would show in
    // the loop.
    SupportedInputs mismatched(3);
    mismatched._renderTime = 1.0;
    mismatched.copySupportedInputsFrom(&source);
    mismatched.copySupportedInputsFrom(nullptr);
    EXPECT_EQ(mismatched._renderTime, 1.0);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(mismatched.channelInputs(i)->isEqualToSupportedChannelInputs(SupportedChannelInputs{}));
    }

    SupportedInputs copy(2);
    copy.copySupportedInputsFrom(&source);
    EXPECT_EQ(copy._renderTime, 7.5);
    EXPECT_TRUE(copy.channelInputs(0)->isEqualToSupportedChannelInputs(*source.channelInputs(0)));
    EXPECT_TRUE(copy.channelInputs(1)->isEqualToSupportedChannelInputs(*source.channelInputs(1)));
    EXPECT_TRUE(copy.isEqualToSupportedInputs(&source));
}

TEST(SupportedInputs, EqualityNeedsTheSameCountAndEqualChannels)
{
    SupportedInputs a(2), b(2), three(3), noneA(0), noneB(0);
    // The stamps now differ, 0.0 against 4.0, yet the two must still be equal: the render time is
    // copied but not compared.
    b._renderTime = 4.0;
    EXPECT_TRUE(a.isEqualToSupportedInputs(&b));
    EXPECT_FALSE(a.isEqualToSupportedInputs(nullptr));
    EXPECT_FALSE(a.isEqualToSupportedInputs(&three));
    EXPECT_TRUE(noneA.isEqualToSupportedInputs(&noneB));
    // One band of the second deck is enough to make the sets unequal, and the answer must be the
    // same from either side.
    b.channelInputs(1)->_audioSpectrum[3] = 0.5f;
    EXPECT_FALSE(a.isEqualToSupportedInputs(&b));
    EXPECT_FALSE(b.isEqualToSupportedInputs(&a));
}

}  // namespace
}  // namespace prasket
