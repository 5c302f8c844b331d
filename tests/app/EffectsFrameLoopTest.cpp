// The effect slots and the transition choice through whole frames, headless: two generated clips
// (red-tinted on deck A, blue-tinted on deck B) on real decks, a real renderer on an EGL context,
// the display link stepped by hand, and the effects plugged in as the application plugs them in.
// Controls are written into the control table the way MIDI and the panels write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/EffectsServices.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "render/GLSLDefaultUnit.h"
#include "render/GLSLUnit.h"
#include "render/TransitionUtils.h"
#include "render/UnitStages.h"
#include "support/ControlWriting.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using test::RGBA;

constexpr ControlEnum kMixMode = 5, kTransitionO1RefreshRandom = 7, kFXO1Select = 130, kFXO1Mix = 131;
constexpr uint32_t kShowsDeckB = 26, kShowsDeckA = 27;

// A transition that shows one deck whatever the mix: the default crossfade held at one end.
class OneDeckTransition : public GLSLDefaultUnit {
public:
    OneDeckTransition(const PluginSize* size, unsigned deck)
        : GLSLDefaultUnit(size), deck(deck), mixLeft(uniformLocation("mix_left"))
    {
    }
    void updateUniformsWithTransitionAttributes(RenderTransitionAttributes*) override
    {
        uniform1f(mixLeft, deck == 0 ? 1.0f : 0.0f);
    }
    unsigned deck;
    GLint mixLeft;
};

class EffectsFrameLoopTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(test::TempHome::path().string(), *defaults);
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        loop.setParts(parts);

        // Invert as effect 1; two transitions that each show one deck.
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        for (const auto& [tag, deck] : {std::pair{kShowsDeckB, 1u}, std::pair{kShowsDeckA, 0u}})
            units->registerTransitionUnit(
                tag, [deck = deck](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Transition> {
                    return std::make_unique<OneDeckTransition>(&arguments.size, deck);
                });
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
    }

    void TearDown() override
    {
        FrameLoopFixture::TearDown();
        effects.reset();
        freeControlDefinitions();
    }

    // Writes a control as MIDI or a panel writes it: the value, then the touch.
    void writeControl(ControlEnum number, double value) { test::writeControl(controls, number, value); }

    RGBA centreAfterAFrame()
    {
        step();
        return centre();
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    ControlManager controls;
};

TEST_F(EffectsFrameLoopTest, EffectSelectedThroughTheControlTableChangesTheOutput)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const RGBA plain = centreAfterAFrame();
    EXPECT_NEAR(plain[0], 220, 12);
    EXPECT_NEAR(plain[2], 20, 12);

    writeControl(kFXO1Select, 1.0 / 29.0);  // Invert among the effects 0..29
    writeControl(kFXO1Mix, 1.0);
    const RGBA inverted = centreAfterAFrame();
    EXPECT_EQ(loop.lastMixerFrame().effectSlots[2].effectTag, 1);
    EXPECT_NEAR(inverted[0], 255 - 220, 12);
    EXPECT_NEAR(inverted[2], 255 - 20, 12);

    writeControl(kFXO1Mix, 0.0);  // no mix: the picture as it was
    const RGBA unmixed = centreAfterAFrame();
    EXPECT_NEAR(unmixed[0], 220, 12);
}

TEST_F(EffectsFrameLoopTest, TransitionSelectedThroughTheControlTableIsTheOneDrawn)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.5f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::vector<uint32_t> tags = TransitionUtils::sharedTransitionUtils().allTags();
    const auto portionOf = [&](uint32_t tag) {
        const auto at = std::find(tags.begin(), tags.end(), tag);
        return double(at - tags.begin()) / double(tags.size() - 1);
    };
    for (const auto& [tag, red, blue] : {std::tuple{kShowsDeckB, 20, 220}, std::tuple{kShowsDeckA, 220, 20}}) {
        writeControl(kMixMode, portionOf(tag));
        const RGBA colour = centreAfterAFrame();
        EXPECT_EQ(loop.lastMixerFrame().transitionTag, tag);
        EXPECT_NEAR(colour[0], red, 12) << tag;
        EXPECT_NEAR(colour[2], blue, 12) << tag;
    }

    // Random draws among the allowed transitions once the request is set (here: by the
    // refresh control), each in turn before any repeats.
    for (const auto& row : RandomTransitionTable::builtInRows())
        defaults->setBool(row.tag == kShowsDeckB || row.tag == 1, row.key);
    RandomTransitionTable& table = effects->randomTransitionTable();
    for (size_t row = 0; row < table.numberOfRows(); ++row)
        table.setEnabled(row, table.rows()[row].tag == kShowsDeckB || table.rows()[row].tag == 1);
    writeControl(kMixMode, 1.0);  // Random, the last item
    std::set<uint32_t> drawn;
    for (int pick = 0; pick < 2; ++pick) {
        writeControl(kTransitionO1RefreshRandom, 1.0);
        step();
        drawn.insert(loop.lastMixerFrame().transitionTag);
    }
    EXPECT_EQ(drawn, (std::set<uint32_t>{1, kShowsDeckB}));
}

}  // namespace
}  // namespace prasket
