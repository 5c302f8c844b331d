// Whole frames with the FX automation, headless: the frame loop fixture's two tinted clips on
// real decks and real renderer, with Invert as effect 1 (a real effect unit), and the effects and
// the FX automation plugged in as the application plugs them in. The deck beat is scripted
// through the DJ-link seam. Header-only, for the application's test program.
#pragma once

#include <memory>
#include <string>

#include "app/EffectsServices.h"
#include "app/FXAutomationServices.h"
#include "effects/BuiltInTransitions.h"
#include "platform/UserDefaults.h"
#include "render/GLSLUnit.h"
#include "render/UnitStages.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket::test {

// The DJ software as far as the beat goes: not connected, but it knows each deck's beat.
class ScriptedBeats : public ExternalControlInterface {
public:
    bool supportsBeat(unsigned) override { return true; }
    float beatForTime(float, float, unsigned deck) override { return beat[deck]; }
    float beat[2] = {0.0f, 0.0f};
};

class FXAutomationFrameFixture : public FrameLoopFixture {
protected:
    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        defaults = std::make_unique<platform::UserDefaults>((TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}, {"eqsUseExt", std::string("YES")}});
        effects = std::make_unique<EffectsServices>(TempHome::path().string(), *defaults);
        automation = std::make_unique<FXAutomationServices>(TempHome::path().string(),
                                                            std::string(PRASKET_SOURCE_DIR) + "/resources", *defaults);
        // The program's transition menu as it starts: Dissolve.
        effects->transitionManager().setTransitionTags({1});
        effects->transitionManager().SAFEUpdateSelect(1);
        effects->plugInto(parts.mixer.services);
        automation->plugInto(parts.mixer.services);
        parts.mixer.services.externalControl = &beats;
        loop.setParts(parts);

        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        // The program's transitions: the default Dissolve draws into the view whenever nothing
        // changes the mix after it, so a sequencer row must keep the full way.
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
    }

    void TearDown() override
    {
        FrameLoopFixture::TearDown();
        automation.reset();
        effects.reset();
    }

    RGBA centreAtBeat(float beat)
    {
        beats.beat[0] = beats.beat[1] = beat;
        step();
        return centre();
    }

    ScriptedBeats beats;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    std::unique_ptr<FXAutomationServices> automation;
};

}  // namespace prasket::test
