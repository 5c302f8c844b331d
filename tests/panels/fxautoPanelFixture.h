// What the FX automation panel tests share: a widget application, the control table the panels
// follow, the built-in effect titles and their default value store, and the way a controller
// writes a control and the poll hands it to a panel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/FXVariableManager.h"
#include "support/ControlWriting.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

class FXAutomationPanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        registerBuiltInEffectTitles();
        FXVariableManager::createDefaultManagerWithCapacity(64);
    }
    void TearDown() override
    {
        controls.reset();
        freeControlDefinitions();
    }
    // A controller moves a control; the next poll applies it.
    void write(ControlEnum number, double value) { writeControl(*controls, number, value); }
    template <class Panel>
    void poll(Panel& panel)
    {
        controls->lockControlDefinitions();
        panel.updateControlDefinitions(lastUpdateTime.data(), *controls);
        controls->unlockControlDefinitions();
    }
    static int tagOf(const char* title) { return int(EffectUtils::sharedEffectUtils().getTagForTitle(title)); }

    std::unique_ptr<ControlManager> controls;
    std::array<double, kControlCount> lastUpdateTime{};
};

}  // namespace prasket::test
