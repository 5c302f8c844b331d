/*
 * Builds the two automation panels, joins each to its model and refreshes them on every poll. The
 * constructor attaches and loads a view before handing it to the shell; the destructor detaches
 * the views before deleting any. Because the views are held through QPointer, the poll and the
 * destructor test whether a view still exists before using it.
 */
#include "app/FXAutomationPanels.h"

#include "app/DJLinkController.h"
#include "app/FXAutomationServices.h"
#include "control/ControlManager.h"
#include "platform/UserDefaults.h"
#include "shell/ShellWindows.h"
#include "ui/ControlNotificationController.h"

namespace prasket {

FXAutomationPanels::FXAutomationPanels(FXAutomationServices& automation, ControlNotificationController* notifications,
                                       ShellWindows* shell)
    : _automation(automation), _notifications(notifications)
{
    FXSequencer& sequencer = automation.fxSequencer();
    MixerFX& mixerFX = automation.mixerFX();
    auto* sequencerView = new FXSequencerView(QRect(QPoint(0, 0), FXSequencerView::panelSize()));
    auto* mixerFXView = new MixerFXView(QRect(QPoint(0, 0), MixerFXView::panelSize()));
    _fxSequencerView = sequencerView;
    _mixerFXView = mixerFXView;
    // The handlers capture the models, not this object, so they also work for a view whose window
    // outlives the panels. The models must still be alive then.
    QObject::connect(sequencerView, &QObject::destroyed, [&sequencer] { sequencer.setFXSequencerView(nullptr); });
    QObject::connect(mixerFXView, &QObject::destroyed, [&mixerFX] { mixerFX.setMixerFXView(nullptr); });
    // The settings were read before the panels existed: they show them now.
    sequencer.setFXSequencerView(sequencerView);
    sequencer.lockSequencer();
    sequencerView->reload();
    sequencer.unlockSequencer();
    mixerFX.setMixerFXView(mixerFXView);
    mixerFX.lockMixerFX();
    mixerFXView->reload();
    mixerFX.unlockMixerFX();
    // Without a shell the views get no parent from here, and a view without a parent is deleted by
    // the destructor.
    if (shell) {
        shell->setFXSequencerView(sequencerView);
        shell->setMixerFXView(mixerFXView);
    }
}

FXAutomationPanels::~FXAutomationPanels()
{
    _automation.fxSequencer().setFXSequencerView(nullptr);
    _automation.mixerFX().setMixerFXView(nullptr);
    // Views no window took are the panels' own.
    if (_fxSequencerView && !_fxSequencerView->parent()) delete _fxSequencerView.data();
    if (_mixerFXView && !_mixerFXView->parent()) delete _mixerFXView.data();
}

void FXAutomationPanels::pollTick(ControlManager* controls, DJLinkController* link, platform::UserDefaults& defaults)
{
    if (controls && link)
        _eqFollower.pollTick(link->externalControl(), link->useExternalControl(), defaults.boolForKey("eqsUseExt"),
                             *controls);
    if (controls) {
        controls->lockControlDefinitions();
        // Both views are given the same array of update times, which starts at zero and is kept
        // from tick to tick.
        if (_fxSequencerView) _fxSequencerView->updateControlDefinitions(_lastUpdateTime.data(), *controls);
        if (_mixerFXView) _mixerFXView->updateControlDefinitions(_lastUpdateTime.data(), *controls);
        controls->unlockControlDefinitions();
    }
    if (_fxSequencerView) {
        FXSequencer& sequencer = _automation.fxSequencer();
        sequencer.lockSequencer();
        // Step and count are copied under one lock so that they belong together; the view is
        // updated after unlocking, so the frame thread does not wait for it.
        const int beatIndex = sequencer.beatIndex(), numBeats = sequencer.numBeats();
        sequencer.unlockSequencer();
        _fxSequencerView->updateBeat(beatIndex, numBeats);
    }
    if (_mixerFXView) _mixerFXView->updateBeats();
}

void FXAutomationPanels::fxSequencePresetLoaded(const PresetFXSequence& preset)
{
    // The notification controller is optional; without one a recalled preset shows nothing.
    if (!_notifications) return;
    _notifications->sendNotifications(_automation.fxSequencer().notificationArrayFromPreset(
        &preset, _notifications->notificationTypeMaskForFXSequencer()));
}

}  // namespace prasket
