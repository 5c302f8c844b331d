// The mixer panels in the application: made with the parts they drive, handed to the control
// window's tab strips, given the rows of the control-table follow-up whose widgets the shell
// owns, and keys typed over them forwarded to the DJ software.
#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/DJLinkController.h"
#include "app/FXAutomationServices.h"
#include "app/PanelNotifications.h"
#include "app/PresetServices.h"
#include "app/InterfaceServices.h"
#include "app/MIDIConnection.h"
#include "app/MediaPanels.h"
#include "app/MixerPanels.h"
#include "djlink/ExternalControl.h"
#include "effects/PluginOrderList.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/UserDefaults.h"
#include "shell/ShellWindows.h"
#include "ui/ControlNotificationController.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"

namespace prasket {

void AppController::createMixerPanels()
{
    MixerPanelParts parts;
    parts.controls = _controlManager.get();
    parts.decks = _deckManager.get();
    parts.autoFade = _autoFadeController.get();
    parts.contours = _contourManager.get();
    parts.effects = _effects.get();
    parts.frameLoop = _frameLoop.get();
    parts.displayLock = _displayLinkLock.get();
    parts.notifications = _interface ? &_interface->notifications() : nullptr;
    parts.midiClock = _midiConnection.get();
    parts.djLink = _djLink.get();
    parts.settingsFiles = _settingsFiles.get();
    if (MediaPanels* media = _mediaPanels.get()) {
        parts.loadMediaBankSlot = [media](int slot) { media->loadMediaBankSlot(slot); };
        parts.linkDeckWithSong = [media](unsigned deck, bool on) { return media->linkDeckWithSong(deck, on); };
    }
    // The menus as the order lists give them; an empty list still offers None and Dissolve.
    if (_effectList) parts.effectTags = _effectList->enabledTagArray();
    if (parts.effectTags.empty()) parts.effectTags = {0};
    if (_transitionList) parts.transitionTags = _transitionList->enabledTagArray();
    if (parts.transitionTags.empty()) parts.transitionTags = {1};
    _mixerPanels = std::make_unique<MixerPanels>(std::move(parts), platform::UserDefaults::standardUserDefaults());
    if (!_shell) return;

    MixerPanels& panels = *_mixerPanels;
    _shell->setDeckViews(panels.transportView(0)->view(), panels.effectView(0)->view(), panels.transportView(1)->view(),
                         panels.effectView(1)->view(), panels.transitionView()->view(), panels.effectView(2)->view());
    // Keys no panel takes go to the DJ software's window: the main window forwards them, and the
    // control, media and separate preview windows hand theirs to it as their event window.
    if (_djLink)
        if (PanelWindow* window = _shell->mainWindow())
            window->setExternalControlInterface(
                [this] { return _djLink ? _djLink->externalControl().processDescription() : std::string(); });

    ControlFollowUp& rows = panels.followUp();
    // The DJ-software interface, chosen as the user would choose it in its pop-up.
    rows.setAction(89, [this](const ControlDefinition& control) {
        NSCustomPopUpButton* selector = _shell ? _shell->externalControlSelector() : nullptr;
        if (!selector) return;
        const int index = ControlValue::popUpIndex(selector->numberOfItems(), control);
        if (index >= 0) selector->selectItemAtIndex(index);
        selector->doAction();
    });
    // The tab strips of deck A, deck B and the output, then the preset window's.
    for (int deck = 0; deck < 3; ++deck)
        rows.setAction(113 + ControlEnum(deck), [this, deck](const ControlDefinition& control) {
            if (RoundedTabs* tabs = _shell ? _shell->deckTabs(deck) : nullptr)
                tabs->updateWithDouble(control._doubleValue);
        });
    rows.setAction(163, [this](const ControlDefinition& control) {
        if (RoundedTabs* tabs = _shell ? _shell->presetTabs() : nullptr) tabs->updateWithDouble(control._doubleValue);
    });
}

}  // namespace prasket
