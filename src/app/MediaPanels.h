// MediaPanels: the application side of the media bank view and of the composition parameter
// panels. It makes the media window's bank panel over the live media bank (loading through the
// deck manager, slots bound to "Load1".."Load16"), the three parameter stacks (deck A, deck B,
// composition overlay) and the preview context that composition thumbnails are drawn in; it adds
// and removes a deck's composition panel as the deck loads and ejects, rebuilds the overlay's
// panel when the overlay composition changes, and links a deck's media with its song.
//
// Threads: everything runs on the main thread except updateCompositions, which the frame loop
// calls on the display-link thread inside each frame (the composition parameter seam). Locks, in
// order: the display lock (the overlay rebuild in the poll), a stack's lock, a panel's lock, the
// control table's lock. The render thread only tries a stack's lock and skips that channel for
// the frame when the main thread holds it; it takes the overlay stack's lock outright only to drop
// a replaced overlay composition's panel, which the main thread never holds for long.
#pragma once

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameServices.h"
#include "panels/media/MediaBankPanel.h"
#include "panels/media/RenderParametersView.h"

namespace prasket {

namespace platform {
class DisplayLock;
class RootGLContext;
}  // namespace platform
class AppSettingsFiles;
class CompositionParametersView;
class ControlManager;
class Deck;
class DeckManager;
class IsfRenderer;
class MediaBankView;
class SamplerManager;
class SongLoadFollower;

struct MediaPanelsParts {
    DeckManager* deckManager = nullptr;
    ControlManager* controlManager = nullptr;
    AppSettingsFiles* settingsFiles = nullptr;  // the live media bank and the link library
    platform::DisplayLock* displayLock = nullptr;
    // The song each deck plays, for linking; may be missing.
    std::function<const SongLoadFollower*()> songFollower;
    // The composition overlay's source (main thread, display lock held); may be missing.
    std::function<std::shared_ptr<MediaSource>()> overlayComposition;
    // The sampler, whose pads' missing files the bank's Relocate Missing Files... finds too; may
    // be missing.
    SamplerManager* sampler = nullptr;
};

class MediaPanels : public CompositionParameterService {
public:
    static constexpr unsigned kDeckA = 0, kDeckB = 1, kOverlay = 2;

    explicit MediaPanels(MediaPanelsParts parts);
    ~MediaPanels() override;
    MediaPanels(const MediaPanels&) = delete;
    MediaPanels& operator=(const MediaPanels&) = delete;

    void plugInto(FrameServices& services) { services.compositionParameters = this; }

    // The media window's content; the parameter stacks (0 deck A, 1 deck B, 2 overlay), each the
    // document view of its parameters window. Owned here until a window takes them; null once
    // their window is gone.
    MediaBankPanel* mediaBankPanel() const { return _mediaBankPanel.data(); }
    MediaBankView* mediaBankView() const;
    RenderParametersView* parametersView(unsigned panel) const;

    // The Load1..Load16 follow-up: loads slot 0..15 onto the deck that is off air.
    void loadMediaBankSlot(int slot);
    // A bank item for a song without a linked video, each item once before any repeats.
    std::optional<std::string> randomMediaPath();
    // The deck's link-with-audio button: links (on) or unlinks its media with its song and
    // writes the library. Answers the button's new state (off when linking was refused).
    bool linkDeckWithSong(unsigned deck, bool on);

    // The decks' hand-over, around the frame loop's: a composition's panel goes before its
    // source is let go and comes once the deck holds the new one.
    void deckEjecting(unsigned deck, const std::shared_ptr<MediaSource>& oldSource);
    void deckLoaded(unsigned deck, Deck& sender);
    // The composition's inputs and the panel's controls start alike: the control table takes
    // the panel's values.
    void syncControlDefinitionsWithCompositionParameters(CompositionParametersView* panel);

    // 60 Hz poll: the overlay panel after a change of composition, the controls MIDI moved, and
    // a bank that a preset replaced.
    void pollTick();

    // CompositionParameterService (display-link thread).
    void updateCompositions(const std::array<MediaSource*, 3>& sources) override;

    // The IsfRenderer a source draws with; null for every other kind of media.
    static IsfRenderer* compositionRenderer(MediaSource* source);

private:
    void rebuildOverlayPanel();
    void updateWidgets(unsigned channel, IsfRenderer* renderer);

    MediaPanelsParts _parts;
    QPointer<MediaBankPanel> _mediaBankPanel;
    std::array<QPointer<RenderParametersView>, 3> _parametersViews;
    std::unique_ptr<platform::RootGLContext> _previewContext;
    IsfRenderer* _overlayRenderer = nullptr;       // display-link thread only
    IsfRenderer* _overlayPanelRenderer = nullptr;  // main thread: the overlay panel's composition
    std::atomic<bool> _overlayChanged{false};
    std::mutex _retiredLock;
    std::vector<unsigned> _retiredTextures;  // the panels' pictures, deleted in the next frame
};

}  // namespace prasket
