// The panels of the FX automation as the application runs them: the FX sequencer panel and the
// mixer FX panel, made at launch and attached to their models (which hand them their locks and
// reload them), followed by the main-thread poll: the DJ software's EQs into the mixer FX
// controls, the panels' controls 1005-1181 from the control table, the sequencer's current step
// and the open mixer FX editor's curve markers. A recalled FX sequence preset shows its
// on-screen notification from here.
//
// The views are handed to the application's windows, which re-parent them; a view that goes
// with its window is detached from its model first, so the model never reloads a dead panel.
//
// Main thread only.
#pragma once

#include <QPointer>

#include <array>
#include <memory>

#include "app/EQFollower.h"
#include "control/ControlKeyUtils.h"
#include "panels/fxauto/FXSequencerView.h"
#include "panels/fxauto/MixerFXView.h"

namespace prasket {

namespace platform {
class UserDefaults;
}
class ControlManager;
class ControlNotificationController;
class DJLinkController;
class FXAutomationServices;
class PresetFXSequence;
class ShellWindows;

class FXAutomationPanels {
public:
    // The views go into the shell's "FX Sequencer" and "Mixer FX" windows when there is a shell.
    FXAutomationPanels(FXAutomationServices& automation, ControlNotificationController* notifications,
                       ShellWindows* shell = nullptr);
    ~FXAutomationPanels();
    FXAutomationPanels(const FXAutomationPanels&) = delete;
    FXAutomationPanels& operator=(const FXAutomationPanels&) = delete;

    // The views (null once their window released them).
    FXSequencerView* fxSequencerView() const { return _fxSequencerView; }
    MixerFXView* mixerFXView() const { return _mixerFXView; }

    // One tick of the main-thread poll; each part is skipped when what it needs is missing.
    void pollTick(ControlManager* controls, DJLinkController* link, platform::UserDefaults& defaults);
    // After the poll loaded an FX sequence preset: its notification, as the notify settings say.
    void fxSequencePresetLoaded(const PresetFXSequence& preset);

private:
    FXAutomationServices& _automation;
    ControlNotificationController* _notifications;
    QPointer<FXSequencerView> _fxSequencerView;
    QPointer<MixerFXView> _mixerFXView;
    EQFollower _eqFollower;
    std::array<double, kControlCount> _lastUpdateTime{};
};

}  // namespace prasket
