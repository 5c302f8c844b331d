// The launch step that makes the media bank view and the composition parameter panels.
#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/DJLinkController.h"
#include "app/MediaPanels.h"
#include "app/OverlayServices.h"
#include "app/SamplerServices.h"
#include "shell/ShellWindows.h"

namespace prasket {

// Builds the panels from borrowed pointers and gives their views to the shell. The plain pointers
// are taken once, so the panels get what exists at this call, while the song follower and overlay
// composition are looked up on each request. Without a shell the panels are still made.
void AppController::createMediaPanels()
{
    MediaPanelsParts parts;
    parts.deckManager = _deckManager.get();
    parts.controlManager = _controlManager.get();
    parts.settingsFiles = _settingsFiles.get();
    parts.displayLock = _displayLinkLock.get();
    parts.songFollower = [this]() -> const SongLoadFollower* { return _djLink ? &_djLink->follower() : nullptr; };
    parts.overlayComposition = [this] { return _overlays ? _overlays->compositionOverlay() : nullptr; };
    parts.sampler = _sampler ? &_sampler->manager() : nullptr;
    _mediaPanels = std::make_unique<MediaPanels>(std::move(parts));
    if (!_shell) return;
    _shell->setMediaBankView(_mediaPanels->mediaBankPanel());
    // The range includes kOverlay, and each view is used unchecked, so parametersView must return
    // one for every panel in it.
    for (unsigned panel = MediaPanels::kDeckA; panel <= MediaPanels::kOverlay; ++panel) {
        RenderParametersView* view = _mediaPanels->parametersView(panel);
        _shell->setParametersView(int(panel), view);
        // The window follows its stack of panels.
        view->setSizeChangedAction([this, panel](QSize) {
            if (_shell) _shell->updateSettingsPanel(int(panel));
        });
    }
}

}  // namespace prasket
