// The frame loop of the tests with what a recording takes from it: the control table, the effect
// slots, the overlays and a recording manager fed through the program's recording adapter, as
// the application wires them. Header-only.
#pragma once

#include <memory>

#include "app/EffectsServices.h"
#include "app/OverlayServices.h"
#include "app/RecordingFrameAdapter.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "recording/RecordingManager.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket::test {

class RecordedFrameLoopFixture : public FrameLoopFixture {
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
        parts.mixer.services.recordingManager = &adapter;
        if (compositionParameters) parts.mixer.services.compositionParameters = compositionParameters;
        overlays.plugInto(parts.mixer.services);
        loop.setParts(parts);
    }

    void TearDown() override
    {
        manager.stopRecording();
        link->stop();
        // The composition overlay's GL objects go while the context is current, as at quit.
        view->makeCurrent();
        overlays.openGLDealloc();
        view->doneCurrent();
        FrameLoopFixture::TearDown();
        effects.reset();
        freeControlDefinitions();
    }

    // Set before SetUp to reach the frame in its middle (the loop asks it once a frame).
    CompositionParameterService* compositionParameters = nullptr;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    ControlManager controls;
    OverlayServices overlays;
    RecordingManager manager;
    RecordingFrameAdapter adapter{manager};
};

}  // namespace prasket::test
