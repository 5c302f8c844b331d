// The built-in unit bases: query answers, the render data turned into typed render calls, and
// the transition's default quad.
#include <gtest/gtest.h>

#include "render/Effect.h"
#include "render/InternalRenderData.h"
#include "render/OpenGLInfo.h"
#include "render/Transition.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

// Checks what the Effect and Transition base classes do for a unit that overrides little more than
// its drawing call. Two recording subclasses note the arguments that renderEffect and
// renderTransition hand them after unpacking the render data, so the tests can compare those with
// what they put in. Queries are answered by the base, partly through the overridden
// manipulatedView. The quad tests need a GL fixture and InitOpenGLInfo, since the first draw
// builds a quad; the others run without either.
class RecordingEffect : public Effect {
public:
    void renderEffectInto(const PluginRect* rect, const float* effectValues, TextureInfo* textureInfo,
                          uint32_t effectSlot) override
    {
        lastRect = *rect;
        for (int i = 0; i < 3; ++i)
            lastValues[i] = effectValues[i];
        lastTexture = *textureInfo;
        lastSlot = effectSlot;
    }
    bool manipulatedView() override { return manipulates; }

    bool manipulates = false;
    PluginRect lastRect;
    float lastValues[3] = {};
    TextureInfo lastTexture{};
    // Starts at a value the tests don't pass, so a call that never arrives shows up.
    uint32_t lastSlot = 99;
};

// Keeps copies of the rect, both textures and the first value, but the record as a bare pointer,
// because the tests check which record was passed.
class RecordingTransition : public Transition {
public:
    using Transition::Transition;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override
    {
        lastRect = *rect;
        first = *textureInfo1;
        second = *textureInfo2;
        record = transitionAttributes;
        value = transitionValues[0];
    }
    PluginRect lastRect;
    TextureInfo first{}, second{};
    // Neither null nor a real record, so a null seen afterwards must have come from the call. It
    // is compared, not dereferenced.
    RenderTransitionAttributes* record = reinterpret_cast<RenderTransitionAttributes*>(1);
    float value = -1;
};

TEST(EffectBase, AnswersTheHostQueriesButNotUnblendedFrames)
{
    RecordingEffect effect;
    struct Case {
        uint32_t code;
        bool responds;
        PluginObject::Kind kind;
    } cases[] = {
        {kQueryContinuous, true, PluginObject::Kind::Number},
        {kQueryDepthBuffer, true, PluginObject::Kind::Number},
        {kQueryManipulatesView, true, PluginObject::Kind::Number},
        {kQueryUnblendedFrames, false, PluginObject::Kind::Nil},
        {FourCharCode("audi"), false, PluginObject::Kind::Nil},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effect.respondsToQuery(c.code), c.responds) << c.code;
        EXPECT_EQ(effect.queryObject(c.code).kind(), c.kind) << c.code;
        EXPECT_FALSE(effect.queryObject(c.code).boolValue()) << c.code;
    }
    // The first character lands in the highest byte: d, p, t, h are 0x64, 0x70, 0x74, 0x68.
    EXPECT_EQ(FourCharCode("dpth"), 0x64707468u);
    EXPECT_EQ(Effect::SDKVersion(), 288u);
    EXPECT_EQ(Transition::SDKVersion(), 288u);
}

TEST(EffectBase, ManipulatedViewIsAskedAtTheTimeOfTheQuery)
{
    RecordingEffect effect;
    EXPECT_FALSE(effect.queryObject(kQueryManipulatesView).boolValue());
    // Changed after the first query on the same object, so an answer cached at construction or at
    // that query would fail below.
    effect.manipulates = true;
    EXPECT_TRUE(effect.queryObject(kQueryManipulatesView).boolValue());
}

TEST(EffectBase, RenderDataBecomesTheTypedCall)
{
    RenderAttributes attributes(2);
    // At about 14400 a float steps by 1/1024, so the fraction 0.123456789 arrives as 126/1024,
    // about 0.12305.
    attributes.transitionAttributes()->renderTime = 4.0 * 3600.0 + 0.123456789;
    InternalRenderData data(&attributes, nullptr);
    data._slot = 17;
    data._rect = {0, 0, 64, 48};
    data._numParameters = 2;
    data._parameters[0] = 0.25;
    data._parameters[1] = 0.75;
    data._numTextures = 1;
    data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, 42};

    RecordingEffect effect;
    effect.renderEffect(&data);
    EXPECT_EQ(effect.lastRect, (PluginRect{0, 0, 64, 48}));
    EXPECT_FLOAT_EQ(effect.lastValues[kEffectValue1], 0.25f);
    EXPECT_FLOAT_EQ(effect.lastValues[kEffectValue2], 0.75f);
    // Hours of render time arrive with single precision only.
    EXPECT_EQ(effect.lastValues[kEffectRenderTime], float(4.0 * 3600.0 + 0.123456789));
    EXPECT_EQ(effect.lastTexture.target, GLenum(GL_TEXTURE_RECTANGLE));
    EXPECT_EQ(effect.lastTexture.name, 42u);
    EXPECT_EQ(effect.lastSlot, 17u);
}

TEST(TransitionBase, RenderDataGivesBothTexturesTheValueAndTheFrameRecord)
{
    RenderAttributes attributes(2);
    InternalRenderData data(&attributes, nullptr);
    data._isEffectSlot = false;
    data._numParameters = 1;
    data._parameters[0] = 0.5;
    data._numTextures = 2;
    data._texuteInfo[0] = {GL_TEXTURE_RECTANGLE, 7};
    data._texuteInfo[1] = {GL_TEXTURE_RECTANGLE, 8};

    const PluginSize size{64, 48};
    RecordingTransition transition(&size);
    transition.renderTransition(&data);
    EXPECT_EQ(transition.first.name, 7u);
    EXPECT_EQ(transition.second.name, 8u);
    // The address must match, so the unit sees the frame's own record and not a copy.
    EXPECT_EQ(transition.record, attributes.transitionAttributes());
    EXPECT_FLOAT_EQ(transition.value, 0.5f);
    EXPECT_FALSE(transition.respondsToQuery(kQueryDepthBuffer));
    EXPECT_TRUE(transition.queryObject(kQueryDepthBuffer).isNil());
}

TEST(TransitionBase, RenderDataOfAnotherKindGivesNoRecordInsteadOfAWrongRead)
{
    // A plain PluginRenderData, not an InternalRenderData: there is no frame record to read from
    // it, and the drawing call still has to go through, with null.
    PluginRenderData foreign;
    const PluginSize size{64, 48};
    RecordingTransition transition(&size);
    transition.renderTransition(&foreign);
    EXPECT_EQ(transition.record, nullptr);
}

class TransitionQuadTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
    }
};

TEST_F(TransitionQuadTest, SetSizeRemakesAnExistingQuadOnlyOnAChange)
{
    const PluginSize size{64, 48};
    RecordingTransition transition(&size);
    transition.setSize(&size);
    EXPECT_EQ(transition.defaultQuad(), nullptr);  // made on first use only

    const PluginSize larger{128, 96};
    transition.setSize(&larger);
    // A size change alone doesn't build a quad; it only sets the size the first draw will use, 128
    // wide here.
    EXPECT_EQ(transition.defaultQuad(), nullptr);
    transition.renderDefaultQuad(0);
    ASSERT_NE(transition.defaultQuad(), nullptr);
    EXPECT_FLOAT_EQ(transition.defaultQuad()->attributes()->width, 128.0f);

    const OpenGLQuad* built = transition.defaultQuad();
    transition.setSize(&larger);
    transition.setSize(nullptr);
    // An equal size and a null size both leave the built quad in place.
    EXPECT_EQ(transition.defaultQuad(), built);
    transition.setSize(&size);
    // Once a quad exists, a new size replaces it at once, with no draw in between.
    ASSERT_NE(transition.defaultQuad(), nullptr);
    EXPECT_FLOAT_EQ(transition.defaultQuad()->attributes()->width, 64.0f);
}

TEST(TransitionBase, MadeFromInitDataHasNoSizeUntilSetSize)
{
    InternalPluginInitData initData(nullptr, nullptr, {0, 0, 64, 48}, 1);
    // The cast selects the constructor that takes init data. The 64 by 48 rect given above isn't
    // taken as the quad size.
    RecordingTransition transition(static_cast<PluginInitData*>(&initData));
    EXPECT_EQ(transition.defaultQuadSize().width, 0.0f);
    EXPECT_EQ(transition.defaultQuadSize().height, 0.0f);
}

}  // namespace
}  // namespace prasket
