// A controller launched in-process on the test run's X server with frames running, quit at the
// end of the test as the application quits. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "PumpEvents.h"
#include "app/AppController.h"
#include "app/RegisterUserDefaults.h"
#include "effects/EdgeEffects.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/PlatraSimulator.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

class LaunchedController : public ::testing::Test {
protected:
    // Skips without a display; the registries a launch fills and the settings start as on a fresh
    // account.
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        forgetStoredSettings();
        AppController::initialize();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
    }
    void launch()
    {
        PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
        ASSERT_TRUE(framesAdvance()) << "no frames after launch";
    }
    void TearDown() override
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
    }
    // Frames run again within the limit.
    bool framesAdvance(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const uint64_t before = controller->framesRendered();
        return pumpUntil([&] { return controller->framesRendered() > before + 2; }, limit);
    }

    // The program's preferences store is one file for the whole test program: what a test before
    // stored (a share switched on, a window frame) is forgotten.
    static void forgetStoredSettings()
    {
        platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
        for (const auto& entry : applicationDefaults())
            if (defaults.objectForKey(entry.first) != entry.second) defaults.removeObjectForKey(entry.first);
    }

    std::unique_ptr<AppController> controller;
};

}  // namespace prasket::test
