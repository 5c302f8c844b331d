// The mixer panels' parts, as the application made them at launch.
#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/InterfaceServices.h"
#include "app/MIDIConnection.h"
#include "app/MixerPanels.h"
#include "effects/PluginOrderList.h"

namespace prasket {

MixerPanelParts AppController::mixerPanelParts()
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
    // The menus as the order lists give them; an empty list still offers None and Dissolve.
    if (_effectList) parts.effectTags = _effectList->enabledTagArray();
    if (parts.effectTags.empty()) parts.effectTags = {0};
    if (_transitionList) parts.transitionTags = _transitionList->enabledTagArray();
    if (parts.transitionTags.empty()) parts.transitionTags = {1};
    return parts;
}

}  // namespace prasket
