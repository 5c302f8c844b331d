// Whole frames with the effect slots in them: the frame loop fixture (real decks, renderer and
// EGL context) plus the control table, a preferences file of the test's own, the effect slots
// and transition choice plugged in as the application plugs them in, and effect 1 inverting
// the picture. Header-only.
#pragma once

#include <memory>
#include <string>

#include "app/EffectsServices.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "render/GLSLUnit.h"
#include "render/UnitStages.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket::test {

class EffectsFrameLoopFixture : public FrameLoopFixture {
protected:
    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(TempHome::path().string(), *defaults);
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        loop.setParts(parts);
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        _setUp = true;
    }
    // Nothing to undo when the test skipped before setting up.
    void TearDown() override
    {
        if (!_setUp) return;
        FrameLoopFixture::TearDown();
        effects.reset();
        freeControlDefinitions();
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    ControlManager controls;

private:
    bool _setUp = false;
};

}  // namespace prasket::test
