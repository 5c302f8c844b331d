// Overlay, border-fill and composition snapshots and the overlay change events: a fresh object
// must differ from any real snapshot, copies must carry every value but never the stamp, and
// equality must notice every single field the renderer and the recorder act on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"

namespace prasket {
namespace {

// For the double fields; the float sliders get their own NaN below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// For each field: one change applied to a copy must make it unequal, one at a time.
template <typename Attributes>
void expectEveryFieldCompared(const Attributes& base, const std::vector<std::function<void(Attributes&)>>& changes,
                              const std::function<void(Attributes&, const Attributes&)>& copy)
{
    // Each change gets a fresh copy, so changes never add up and a failure points at the one field
    // behind index i.
    for (size_t i = 0; i < changes.size(); ++i) {
        Attributes changed;
        copy(changed, base);
        // Guards the checks below: if the copy already differed from the base, they would pass
        // without the change having been noticed. A failure here leaves only this helper, and the
        // calling test goes on with its next type.
        ASSERT_TRUE(changed.isEqualToAttributes(base));
        changes[i](changed);
        // Asked from both sides, so a comparison that notices a field in one direction only fails
        // too.
        EXPECT_FALSE(changed.isEqualToAttributes(base)) << "change " << i;
        EXPECT_FALSE(base.isEqualToAttributes(changed)) << "change " << i;
    }
}

// Settings as the overlays window reports them.
const GraphicOverlayAttributes& realGraphic()
{
    // One shared object, rewritten with the same values on every call. Callers get a const
    // reference and must copy it before changing anything.
    static GraphicOverlayAttributes g;
    g._imageOverlayEnabled = 1;
    g._imageOverlayOpacity = 0.75;
    g._imageOverlayWidth = 2.0;
    g._imageOverlayPositionX = 0.25;
    g._imageOverlayPositionY = 0.6;
    g._imageOverlayOutputChannel = 1;
    g._imageEffectAttributes = {3, 0.4};
    return g;
}

TEST(OverlayAttributes, FreshSnapshotsHoldNotSetValuesThatDifferFromRealSettings)
{
    GraphicOverlayAttributes graphic;
    // All bits set is neither 0 nor 1, so this field alone makes a fresh snapshot unequal to one
    // that is switched on or off.
    EXPECT_EQ(graphic._imageOverlayEnabled, 0xFFFFFFFFu);
    EXPECT_EQ(graphic._imageOverlayOpacity, -1.0);
    EXPECT_EQ(graphic._imageOverlayWidth, -1.0);
    // The centre position, channel 2 and effect tag 1 could also occur in real settings. The
    // difference has to come from the enabled flag, the opacity and the width.
    EXPECT_EQ(graphic._imageOverlayPositionX, 0.5);
    EXPECT_EQ(graphic._imageOverlayPositionY, 0.5);
    EXPECT_EQ(graphic._imageOverlayOutputChannel, 2u);
    EXPECT_EQ(graphic._imageEffectAttributes.fxSelectTag, 1u);
    EXPECT_EQ(graphic._imageEffectAttributes.fxValue1, 0.0);
    EXPECT_FALSE(graphic.isEqualToAttributes(realGraphic()));

    TextOverlayAttributes text;
    EXPECT_EQ(text._textOverlayEnabled, 0xFFFFFFFFu);
    EXPECT_EQ(text._colorRed, 1.0);
    EXPECT_EQ(text._colorGreen, 1.0);
    EXPECT_EQ(text._colorBlue, 1.0);
    EXPECT_EQ(text._textOverlayHeight, -1.0);
    EXPECT_EQ(text._textOverlayX, -1.0);
    EXPECT_EQ(text._textOverlayY, -1.0);
    EXPECT_EQ(text._textOverlayOpacity, -1.0);
    EXPECT_EQ(text._textOverlayOutputChannel, 2u);
    EXPECT_EQ(text._textEffectAttributes.fxSelectTag, 1u);
    // Only the enabled flag and the opacity are given real values here. The other fields stay as
    // constructed, so the inequality must come from these two.
    TextOverlayAttributes realText;
    realText._textOverlayEnabled = 0;
    realText._textOverlayOpacity = 1.0;
    EXPECT_FALSE(text.isEqualToAttributes(realText));

    QuartzCompositionOverlayAttributes composition;
    EXPECT_EQ(composition._quartzCompositionOverlayEnabled, 0xFFFFFFFFu);
    EXPECT_EQ(composition._quartzCompositionOverlayOpacity, -1.0);
    EXPECT_EQ(composition._quartzCompositionBlendMode, 0);
    QuartzCompositionOverlayAttributes realComposition;
    // Here the enabled flag is the only difference: 0 against all bits set.
    realComposition._quartzCompositionOverlayEnabled = 0;
    EXPECT_FALSE(composition.isEqualToAttributes(realComposition));

    // Inputs and border fill start at plain zeros instead of not-set markers, so only their start
    // values are checked, not a difference from real settings.
    QuartzCompositionInputAttributes inputs;
    EXPECT_EQ(inputs._channel, 0u);
    for (float s : inputs._sliders)
        EXPECT_EQ(s, 0.0f);
    for (int8_t b : inputs._buttons)
        EXPECT_EQ(b, 0);
    BorderFillAttributes border;
    EXPECT_EQ(border._enabled, 0);
    EXPECT_EQ(border._selectTag, 0);
}

TEST(OverlayAttributes, CopyCarriesEveryValueButNeverTheRenderTime)
{
    // A local copy, so that a render time can be set without touching the shared object behind
    // realGraphic().
    GraphicOverlayAttributes source;
    source.copyFromGraphicOverlayAttributes(realGraphic());
    source._renderTime = 4.0;
    GraphicOverlayAttributes graphic;
    // With 9.0 in the target and 4.0 in the source, the check can tell a stamp left alone from one
    // copied (4.0) or reset (0.0). The other types below start at 0.0 and only show that 4.0 did
    // not come across.
    graphic._renderTime = 9.0;
    graphic.copyFromGraphicOverlayAttributes(source);
    EXPECT_TRUE(graphic.isEqualToAttributes(source));
    EXPECT_EQ(graphic._renderTime, 9.0);

    TextOverlayAttributes textSource, text;
    // The fields get values that differ from the fresh ones, so a field the copy forgets keeps its
    // start value and breaks the equality below. The three colours also differ from each other, so
    // swapped components show up as well.
    textSource._textOverlayEnabled = 1;
    textSource._colorRed = 0.1;
    textSource._colorGreen = 0.2;
    textSource._colorBlue = 0.3;
    textSource._textOverlayHeight = 0.4;
    textSource._textOverlayX = 0.5;
    textSource._textOverlayY = 0.6;
    textSource._textOverlayOpacity = 0.7;
    textSource._textOverlayOutputChannel = 0;
    textSource._textEffectAttributes = {5, 0.8};
    textSource._renderTime = 4.0;
    text.copyFromTextOverlayAttributes(textSource);
    EXPECT_TRUE(text.isEqualToAttributes(textSource));
    EXPECT_EQ(text._renderTime, 0.0);

    QuartzCompositionOverlayAttributes compositionSource, composition;
    compositionSource._quartzCompositionOverlayEnabled = 1;
    compositionSource._quartzCompositionOverlayOpacity = 0.5;
    compositionSource._quartzCompositionBlendMode = 7;
    compositionSource._renderTime = 4.0;
    composition.copyFromQuartzCompositionOverlayAttributes(compositionSource);
    EXPECT_TRUE(composition.isEqualToAttributes(compositionSource));
    EXPECT_EQ(composition._renderTime, 0.0);

    QuartzCompositionInputAttributes inputSource, input;
    inputSource._channel = 3;
    // Index 31 is the last slider, so a copy that stops short of the end is caught.
    inputSource._sliders[31] = 0.5f;
    inputSource._buttons[0] = 1;
    inputSource._renderTime = 4.0;
    input.copyFromQuartzCompositionInputAttributes(inputSource);
    // Checked field by field because equality of inputs ignores the channel: isEqualToAttributes
    // would not notice a channel that was not copied.
    EXPECT_EQ(input._channel, 3u);
    EXPECT_EQ(input._sliders, inputSource._sliders);
    EXPECT_EQ(input._buttons, inputSource._buttons);
    EXPECT_EQ(input._renderTime, 0.0);

    BorderFillAttributes borderSource, border;
    borderSource._enabled = 1;
    borderSource._selectTag = 4;
    borderSource._renderTime = 4.0;
    border.copyFromBorderFillAttributes(borderSource);
    EXPECT_TRUE(border.isEqualToAttributes(borderSource));
    EXPECT_EQ(border._renderTime, 0.0);
}

TEST(OverlayAttributes, EqualityNoticesEveryFieldAndIgnoresTheRenderTime)
{
    using G = GraphicOverlayAttributes;
    // The type is named explicitly because a lambda does not match a std::function parameter
    // during template deduction. Once the type is given, the lambdas convert. The copy step is
    // passed in as well, since each type has its own name for it.
    expectEveryFieldCompared<G>(
        realGraphic(),
        {[](G& g) { g._imageOverlayEnabled = 0; }, [](G& g) { g._imageOverlayOpacity = 0.5; },
         [](G& g) { g._imageOverlayWidth = 1.0; }, [](G& g) { g._imageOverlayPositionX = 0.3; },
         [](G& g) { g._imageOverlayPositionY = 0.3; }, [](G& g) { g._imageOverlayOutputChannel = 2; },
         [](G& g) { g._imageEffectAttributes.fxSelectTag = 4; }, [](G& g) { g._imageEffectAttributes.fxValue1 = 0.9; }},
        [](G& to, const G& from) { to.copyFromGraphicOverlayAttributes(from); });

    using T = TextOverlayAttributes;
    // The base is a fresh snapshot, so every change must move away from a start value: position 0
    // against -1, channel 0 against 2, effect tag 0 against 1. A new entry that repeats the start
    // value would fail.
    expectEveryFieldCompared<T>(
        T{},
        {[](T& t) { t._textOverlayEnabled = 1; }, [](T& t) { t._colorRed = 0.5; }, [](T& t) { t._colorGreen = 0.5; },
         [](T& t) { t._colorBlue = 0.5; }, [](T& t) { t._textOverlayHeight = 0.4; }, [](T& t) { t._textOverlayX = 0; },
         [](T& t) { t._textOverlayY = 0; }, [](T& t) { t._textOverlayOpacity = 1; },
         [](T& t) { t._textOverlayOutputChannel = 0; }, [](T& t) { t._textEffectAttributes.fxSelectTag = 0; },
         [](T& t) { t._textEffectAttributes.fxValue1 = 0.1; }},
        [](T& to, const T& from) { to.copyFromTextOverlayAttributes(from); });

    using Q = QuartzCompositionOverlayAttributes;
    expectEveryFieldCompared<Q>(
        Q{},
        {[](Q& q) { q._quartzCompositionOverlayEnabled = 1; }, [](Q& q) { q._quartzCompositionOverlayOpacity = 0.5; },
         [](Q& q) { q._quartzCompositionBlendMode = 3; }},
        [](Q& to, const Q& from) { to.copyFromQuartzCompositionOverlayAttributes(from); });

    using I = QuartzCompositionInputAttributes;
    // The first and last slot of both arrays are changed, which catches a comparison that skips
    // either end. The channel is left out of the list on purpose, as it takes no part in equality.
    expectEveryFieldCompared<I>(I{},
                                {[](I& i) { i._sliders[0] = 0.5f; }, [](I& i) { i._sliders[31] = 0.5f; },
                                 [](I& i) { i._buttons[0] = 1; }, [](I& i) { i._buttons[31] = 1; }},
                                [](I& to, const I& from) { to.copyFromQuartzCompositionInputAttributes(from); });

    using B = BorderFillAttributes;
    expectEveryFieldCompared<B>(B{}, {[](B& b) { b._enabled = 1; }, [](B& b) { b._selectTag = 2; }},
                                [](B& to, const B& from) { to.copyFromBorderFillAttributes(from); });

    // The render time is the only difference between the two, and it must not count.
    GraphicOverlayAttributes later;
    later.copyFromGraphicOverlayAttributes(realGraphic());
    later._renderTime = 3.0;
    EXPECT_TRUE(realGraphic().isEqualToAttributes(later));
}

// Objects of one composition source are compared, so the channel itself is not.
TEST(OverlayAttributes, CompositionInputsCompareValuesNotTheChannel)
{
    QuartzCompositionInputAttributes a, b;
    a._channel = 0;
    b._channel = 5;
    // An equal, non-zero slider on both sides leaves the channels, 0 against 5, as the only
    // difference.
    a._sliders[3] = b._sliders[3] = 0.25f;
    EXPECT_TRUE(a.isEqualToAttributes(b));
}

// Numbers compare by exact value: a NaN never equals, not even a copy of itself.
TEST(OverlayAttributes, NaNNeverCompareEqual)
{
    GraphicOverlayAttributes graphic, copy;
    graphic.copyFromGraphicOverlayAttributes(realGraphic());
    // The copy carries the NaN over, yet NaN == NaN is false, so the two differ. A comparison of
    // raw bytes would call them equal and fail here. For a caller it means that a snapshot holding
    // a NaN looks changed at every comparison.
    graphic._imageOverlayOpacity = kNaN;
    copy.copyFromGraphicOverlayAttributes(graphic);
    EXPECT_FALSE(copy.isEqualToAttributes(graphic));

    QuartzCompositionInputAttributes input, inputCopy;
    // The same rule inside the slider array: one NaN among otherwise equal elements is enough to
    // make the inputs unequal.
    input._sliders[7] = std::nanf("");
    inputCopy.copyFromQuartzCompositionInputAttributes(input);
    EXPECT_FALSE(inputCopy.isEqualToAttributes(input));

    TextOverlayAttributes text, textCopy;
    // This NaN sits in the nested effect attributes, so their value must be compared as a number
    // too.
    text._textEffectAttributes.fxValue1 = kNaN;
    textCopy.copyFromTextOverlayAttributes(text);
    EXPECT_FALSE(textCopy.isEqualToAttributes(text));
}

TEST(OverlayChangeEvents, FreshEventsHoldEmptyStringsAndCompareByText)
{
    GraphicChangeEvent graphic, otherGraphic;
    EXPECT_EQ(graphic.graphicPath(), std::string());
    EXPECT_TRUE(graphic.isEqualToEvent(&otherGraphic));
    graphic.setGraphicPath("/tmp/a.png");
    // Joined at run time, so the two paths are separate strings with the same characters. Equality
    // has to look at the text, not at where it is stored.
    otherGraphic.setGraphicPath(std::string("/tmp/") + "a.png");
    EXPECT_TRUE(graphic.isEqualToEvent(&otherGraphic));
    otherGraphic.setGraphicPath("/tmp/b.png");
    EXPECT_FALSE(graphic.isEqualToEvent(&otherGraphic));
    // A null event is a valid argument and compares unequal; it must be checked before it is read.
    EXPECT_FALSE(graphic.isEqualToEvent(nullptr));
    // A path that is set never matches an absent one.
    otherGraphic.setGraphicPath(std::nullopt);
    EXPECT_FALSE(graphic.isEqualToEvent(&otherGraphic));

    TextChangeEvent text, otherText;
    EXPECT_EQ(text.textString(), std::string());
    EXPECT_EQ(text.fontString(), std::string());
    EXPECT_TRUE(text.isEqualToEvent(&otherText));
    text.setTextString("Hello");
    otherText.setTextString("Hello");
    text.setFontString("Helvetica 24");
    otherText.setFontString("Helvetica 24");
    EXPECT_TRUE(text.isEqualToEvent(&otherText));
    // One string differs at a time: first the font, which is then restored, and after that the
    // text. Each mismatch can then only come from the string just changed.
    otherText.setFontString("Helvetica 36");
    EXPECT_FALSE(text.isEqualToEvent(&otherText));
    otherText.setFontString("Helvetica 24");
    otherText.setTextString("Hallo");
    EXPECT_FALSE(text.isEqualToEvent(&otherText));
    EXPECT_FALSE(text.isEqualToEvent(nullptr));
}

// An absent path from the overlays window means "no composition", as does an empty one.
TEST(OverlayChangeEvents, CompositionPathAbsentMatchesAbsentOrEmpty)
{
    using Path = std::optional<std::string>;
    // The comparison is not symmetric, so the roles matter. An empty receiver equals an absent
    // other, but an absent receiver does not equal an empty other. Swapping receiver and argument
    // at a call can therefore change the answer.
    const struct {
        Path receiver;
        Path other;
        bool equal;
    } cases[] = {
        {std::string(), std::nullopt, true},
        {std::nullopt, std::nullopt, true},
        {std::string("/c/x.fs"), std::nullopt, false},
        {std::string("/c/x.fs"), std::string("/c/x.fs"), true},
        {std::string("/c/x.fs"), std::string("/c/y.fs"), false},
        {std::nullopt, std::string("/c/x.fs"), false},
        {std::nullopt, std::string(), false},
        {std::string(), std::string(), true},
    };
    for (const auto& c : cases) {
        // Names the pair under test in every failure message and keeps an absent path
        // distinguishable from an empty one.
        SCOPED_TRACE(::testing::Message() << c.receiver.value_or("<none>") << " vs " << c.other.value_or("<none>"));
        QuartzCompositionOverlayChangeEvent receiver, other;
        receiver.setQuartzCompositionPath(c.receiver);
        other.setQuartzCompositionPath(c.other);
        // This event type takes the other by reference, so unlike the graphic and text events it
        // has no null case.
        EXPECT_EQ(receiver.isEqualToEvent(other), c.equal);
        // The setter must store the path as given: absent stays absent and is not turned into an
        // empty string, since the comparison treats the two differently.
        EXPECT_EQ(receiver.quartzCompositionPath(), c.receiver);
    }
}

}  // namespace
}  // namespace prasket
