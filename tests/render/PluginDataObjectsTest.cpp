// The host's init and render data objects as a unit sees them: channels per call kind,
// parameters and textures out of range, per-channel and mixed deck values, audio, beat and the
// extended queries.
#include <gtest/gtest.h>

#include "render/InternalRenderData.h"
#include "render/RenderAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket::test {
namespace {

// Fills two decks, a transition and the audio inputs with known values, then reads them back
// through InternalRenderData as a unit would. Channels 0 and 1 are the decks and channel 2 is the
// mix of both, so the tests turn on how an index is resolved and how two deck values become one.
// The call helper sets the slot, parameters and textures directly on the data object, which keeps
// reading the fixture's attributes. The last test leaves out inputs or attributes and expects
// neutral answers.
class PluginDataObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RenderChannelAttributes* a = attributes.channelAttributes(0);
        RenderChannelAttributes* b = attributes.channelAttributes(1);
        a->mediaTime = 10;
        b->mediaTime = 20;
        a->velocity = 1.0f;
        b->velocity = -0.5f;
        a->beat = 0.25f;
        b->beat = 0.75f;
        RenderTransitionAttributes* transition = attributes.transitionAttributes();
        transition->mix = 0.25f;
        transition->renderTime = 3.5;
        transition->holdIndex = 1;
        transition->cutIndex = 0;
        // Deck A rises from 0.1 to 0.8 over the bands while deck B stays at 0.9, so a mixed
        // spectrum differs in each band and a shifted band shows.
        for (int band = 0; band < 8; ++band) {
            inputs.channelInputs(0)->_audioSpectrum[size_t(band)] = 0.1f * float(band + 1);
            inputs.channelInputs(1)->_audioSpectrum[size_t(band)] = 0.9f;
        }
        inputs.channelInputs(0)->_audioLevel = 0.4f;
        inputs.channelInputs(1)->_audioLevel = 0.8f;
    }

    // An effect call in the slot with the given number of textures, or a transition call.
    InternalRenderData call(bool effect, uint32_t slot, uint32_t textures)
    {
        InternalRenderData data(&attributes, &inputs);
        data._isEffectSlot = effect;
        data._slot = slot;
        data._numParameters = effect ? 2 : 1;
        data._parameters[0] = 0.3;
        data._parameters[1] = effect ? 0.6 : 0.0;
        data._numTextures = textures;
        // Both entries are filled even when the call has one texture, so a 0 from textureID(1)
        // proves that the count limits the lookup, not an empty entry.
        data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, 11};
        data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, 12};
        return data;
    }

    RenderAttributes attributes{2};
    SupportedInputs inputs{2};
};

TEST_F(PluginDataObjectsTest, ChannelsParametersAndTexturesPerCall)
{
    struct Case {
        const char* name;
        bool effect;
        uint32_t slot, textures;
        uint32_t channel;            // channelForSlot, whatever the argument
        uint32_t oppositeOf0;        // oppositeChannel(0)
        double parameter1;           // parameter(1)
        int32_t texture1;            // textureID(1)
        uint32_t channelOfTexture0;  // channelForTexture(0)
    };
    // Only effect slots 0 and 1 belong to a deck; the other effect slots here, even the mixer FX
    // of deck B, report channel 2. Slot 0 of a transition also gives 2, so the kind of call counts
    // as well as the number. A lone effect texture is the mix, channel 2, while with two textures
    // the first is deck A.
    const std::vector<Case> cases = {
        {"deck A effect", true, 0, 2, 0, 1, 0.6, 12, 0},       {"deck B effect", true, 1, 2, 1, 1, 0.6, 12, 0},
        {"output effect", true, 2, 1, 2, 1, 0.6, 0, 2},        {"sequencer row", true, 5, 1, 2, 1, 0.6, 0, 2},
        {"mixer FX of deck B", true, 21, 2, 2, 1, 0.6, 12, 0}, {"transition", false, 0, 2, 2, 2, 0.0, 12, 0},
    };
    for (const Case& c : cases) {
        InternalRenderData data = call(c.effect, c.slot, c.textures);
        EXPECT_EQ(data.channelForSlot(0), c.channel) << c.name;
        EXPECT_EQ(data.channelForSlot(7), c.channel) << c.name;
        EXPECT_EQ(data.oppositeChannel(0), c.oppositeOf0) << c.name;
        EXPECT_EQ(data.parameter(1), c.parameter1) << c.name;
        EXPECT_EQ(data.parameter(2), 0.0) << c.name;
        EXPECT_EQ(data.textureID(1), c.texture1) << c.name;
        EXPECT_EQ(data.textureID(2), 0) << c.name;
        EXPECT_EQ(data.channelForTexture(0), c.channelOfTexture0) << c.name;
        // An index past the textures gives 0, which a caller cannot tell from deck A.
        EXPECT_EQ(data.channelForTexture(2), 0u) << c.name;
    }
    // In an effect call the decks are each other's opposite, and channel 2 is its own.
    InternalRenderData effect = call(true, 0, 2);
    EXPECT_EQ(effect.oppositeChannel(1), 0u);
    EXPECT_EQ(effect.oppositeChannel(2), 2u);
    EXPECT_EQ(effect.channelForTexture(1), 1u);
    EXPECT_TRUE(effect.isMediaChannel(1));
    EXPECT_FALSE(effect.isMediaChannel(2));
    EXPECT_TRUE(effect.isTransitionChannel(2));
    EXPECT_FALSE(effect.isTransitionChannel(0));
}

TEST_F(PluginDataObjectsTest, DeckValuesAudioBeatAndExtendedQueries)
{
    InternalRenderData data = call(true, 11, 2);
    EXPECT_EQ(data.renderTime(), 3.5);
    EXPECT_EQ(data.mix(), 0.25);
    EXPECT_EQ(data.holdChannel(), 1u);
    EXPECT_EQ(data.cutChannel(), 0u);
    EXPECT_EQ(data.mediaPosition(1), 20.0);
    // Position and velocity of the mix are plain means that ignore the mix of 0.25: (10 + 20) / 2
    // = 15 and (1.0 - 0.5) / 2 = 0.25. Weighting would give 12.5 and 0.625.
    EXPECT_EQ(data.mediaPosition(2), 15.0);
    EXPECT_EQ(data.mediaVelocity(2), 0.25);
    // The length is 8 even for a channel that does not exist, so it says nothing about whether a
    // spectrum is there.
    EXPECT_EQ(data.audioSpectrumLength(5), 8u);

    // Audio, unlike position, is weighted by the mix: band 0 is 0.75 x 0.1 + 0.25 x 0.9 = 0.3, and
    // the level below is 0.3 + 0.2 = 0.5.
    const float* mixed = data.audioSpectrum(2);
    ASSERT_NE(mixed, nullptr);
    for (int band = 0; band < 8; ++band)
        EXPECT_NEAR(mixed[band], 0.75 * 0.1 * (band + 1) + 0.25 * 0.9, 1e-6);
    EXPECT_NEAR(data.audioLevel(2), 0.75 * 0.4 + 0.25 * 0.8, 1e-6);

    // The beat is taken whole from one deck, never blended. The change of mix reaches the existing
    // data object because it reads the attributes at each call.
    attributes.transitionAttributes()->mix = 0.5f;
    EXPECT_EQ(data.beat(2), 0.75f);  // exactly half: deck B
    attributes.transitionAttributes()->mix = 0.49f;
    EXPECT_EQ(data.beat(2), 0.25f);
    EXPECT_EQ(data.beat(0), 0.25f);

    auto query = [&](uint32_t code, double channel) {
        return data.extendedQuery(PluginObject::number(code), PluginObject::number(channel));
    };
    EXPECT_NEAR(query(kExtendedQueryAudioLevel, 0).numberValue(), 0.4, 1e-6);
    const PluginObject spectrum = query(kExtendedQueryAudioSpectrum, 1);
    ASSERT_EQ(spectrum.kind(), PluginObject::Kind::NumberArray);
    EXPECT_EQ(spectrum.numbers().size(), 8u);
    EXPECT_NEAR(spectrum.numbers()[0], 0.9, 1e-6);
    EXPECT_EQ(query(kExtendedQueryBeat, 1).numberValue(), 0.75);
    EXPECT_EQ(query(kExtendedQueryVelocity, 1).numberValue(), -0.5);
    // The clear colour is opaque black and does not depend on the channel, so 7 is accepted.
    const PluginObject clear = query(kExtendedQueryClearColour, 7);
    ASSERT_EQ(clear.kind(), PluginObject::Kind::Colour);
    EXPECT_EQ(clear.colourValue().red + clear.colourValue().green + clear.colourValue().blue, 0.0f);
    EXPECT_EQ(clear.colourValue().alpha, 1.0f);
    // An unknown code, a code that is not a number and a nil channel all answer nil rather than
    // fail.
    EXPECT_TRUE(query(FourCharCode("xxxx"), 0).isNil());
    EXPECT_TRUE(data.extendedQuery(PluginObject::numberArray({1}), PluginObject::number(0)).isNil());
    EXPECT_TRUE(data.extendedQuery(PluginObject::number(kExtendedQueryBeat), PluginObject()).isNil());
}

TEST_F(PluginDataObjectsTest, MissingAttributesAndInputsAnswerNothing)
{
    // The attributes still have two decks, but mixing audio needs the inputs of both, so one
    // channel gives no spectrum and a level of 0.
    SupportedInputs oneChannel(1);
    InternalRenderData single(&attributes, &oneChannel);
    EXPECT_EQ(single.audioSpectrum(2), nullptr);
    EXPECT_EQ(single.audioLevel(2), 0.0);

    InternalRenderData bare(nullptr, nullptr);
    EXPECT_EQ(bare.rect(), (PluginRect{0, 0, 320, 240}));
    EXPECT_EQ(bare.renderTime(), 0.0);
    EXPECT_EQ(bare.mix(), 0.0);
    EXPECT_EQ(bare.mediaPosition(0), 0.0);
    EXPECT_EQ(bare.beat(2), 0.0f);
    EXPECT_EQ(bare.audioSpectrum(0), nullptr);
    EXPECT_TRUE(bare.extendedQuery(PluginObject::number(kExtendedQueryAudioSpectrum), PluginObject::number(0)).isNil());
    EXPECT_EQ(bare.numTextures(), 0u);
    EXPECT_EQ(bare.textureTarget(0), 0);

    // Only the address matters: the init data must hand back the same pointer.
    int context = 0;
    InternalPluginInitData init(&context, nullptr, {0, 0, 640, 360}, 31);
    EXPECT_EQ(init.numSlots(), 31u);
    EXPECT_EQ(init.size().height, 360);
    EXPECT_EQ(init.context(), &context);
    EXPECT_TRUE(init.extendedQuery(PluginObject::number(1), PluginObject::number(0)).isNil());
}

}  // namespace
}  // namespace prasket::test
