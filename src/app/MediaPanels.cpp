/*
 * Keeps the parameter panels in step with the compositions in the two decks and the overlay, and
 * wires the media bank to the decks and the sampler. Deck panels are added and removed by
 * deckLoaded() and deckEjecting(); the overlay's change is noticed by updateCompositions() in the
 * frame and finished by pollTick(). In both directions a composition's renderer pointer is the key
 * to its panel. Locks are taken in the order display, stack, panel. Textures of removed panels
 * wait in a shared list until a frame deletes them.
 */
#include <epoxy/gl.h>  // before any Qt GL header

#include "app/MediaPanels.h"

#include <QFileInfo>

#include "app/AppSettingsFiles.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "composition/CompositionSource.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "panels/media/CompositionParametersView.h"
#include "panels/media/MediaBankPanel.h"
#include "panels/media/MediaBankView.h"
#include "panels/media/RenderParametersView.h"
#include "platform/DisplayLock.h"
#include "platform/RootGLContext.h"
#include "sampler/SamplerManager.h"

namespace prasket {

namespace {

std::vector<std::string> keysOrEmpty(const std::optional<std::vector<std::string>>& keys)
{
    return keys.value_or(std::vector<std::string>{});
}

// Drops the folder and the last suffix only: "/clips/wave.v2.fs" gives "wave.v2".
std::string titleOfPath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

}  // namespace

MediaPanels::MediaPanels(MediaPanelsParts parts) : _parts(std::move(parts))
{
    _mediaBankPanel = new MediaBankPanel;
    _mediaBankPanel->setBank(_parts.settingsFiles ? _parts.settingsFiles->mediaBank() : nullptr);
    MediaBankView* bankView = _mediaBankPanel->mediaBankView();
    bankView->setLoadAction([this](const std::string& path) {
        if (_parts.deckManager) _parts.deckManager->loadMedia(path);
    });
    // Keys count from 1 and slots from 0, so slot 0 answers to "Load1".
    for (int slot = 0; slot < MediaBankView::kSlotCount; ++slot)
        bankView->setControlKey("Load" + std::to_string(slot + 1), slot);
    // Both actions keep the raw sampler pointer, so the sampler must live until the destructor
    // clears them or the bank view is gone.
    if (SamplerManager* sampler = _parts.sampler) {
        // A pad's file that moved is found where the bank's are, and the pads take its new place.
        bankView->setMissingElsewhere([sampler] {
            std::vector<std::string> paths;
            for (uint32_t bank = 0; bank < sampler->numSamplerBanks(); ++bank)
                for (uint32_t pad = 0; pad < SamplerManager::kNumChannels; ++pad)
                    if (const auto path = sampler->samplerBankAtIndex(bank)->mediaPath(pad)) paths.push_back(*path);
            return paths;
        });
        bankView->setRelocatedAction(
            [sampler](const std::string& from, const std::string& to) { sampler->relocateMedia(from, to); });
    }
    for (auto& view : _parametersViews) {
        view = new RenderParametersView;
        // Removal can happen where no GL context is current, so the texture names are only queued
        // here; updateCompositions() deletes them.
        view->setPanelRemovedAction([this](CompositionParametersView& panel) {
            const std::vector<unsigned> textures = panel.takeTextures();
            std::lock_guard guard(_retiredLock);
            _retiredTextures.insert(_retiredTextures.end(), textures.begin(), textures.end());
        });
    }
    // Composition thumbnails are drawn on the main thread in a context of their own.
    _previewContext = std::make_unique<platform::RootGLContext>();
    // An invalid context is registered as none at all.
    CompositionSource::setPreviewContext(_previewContext->isValid() ? _previewContext.get() : nullptr);
}

MediaPanels::~MediaPanels()
{
    // Unregistered before the member that owns the context is destroyed.
    CompositionSource::setPreviewContext(nullptr);
    // Views a window took are the window's; the others are still ours.
    if (_mediaBankPanel && !_mediaBankPanel->parent()) delete _mediaBankPanel.data();
    // Reached with a view only when a window owns the panel. The load action captures this object,
    // so it must not stay behind.
    if (MediaBankView* view = mediaBankView()) {
        view->setLoadAction({});
        view->setMissingElsewhere({});
        view->setRelocatedAction({});
    }
    for (auto& view : _parametersViews) {
        if (!view) continue;
        if (!view->parent()) {
            delete view.data();
        } else {
            // A window outliving this object leaves its pictures to the end of the GL context.
            view->setPanelRemovedAction({});
        }
    }
}

MediaBankView* MediaPanels::mediaBankView() const
{
    return _mediaBankPanel ? _mediaBankPanel->mediaBankView() : nullptr;
}

// An index past the last panel gives null, as does a view that is already gone.
RenderParametersView* MediaPanels::parametersView(unsigned panel) const
{
    return panel < _parametersViews.size() ? _parametersViews[panel].data() : nullptr;
}

void MediaPanels::loadMediaBankSlot(int slot)
{
    if (MediaBankView* view = mediaBankView()) view->loadMedia(slot);
}

std::optional<std::string> MediaPanels::randomMediaPath()
{
    MediaBankView* view = mediaBankView();
    return view ? view->randomMediaPath() : std::nullopt;
}

// Returns whether the deck is linked afterwards, not whether the call worked: unlinking returns
// false even when it succeeds.
bool MediaPanels::linkDeckWithSong(unsigned deck, bool on)
{
    Deck* target = _parts.deckManager ? _parts.deckManager->deck(deck) : nullptr;
    const SongLoadFollower* follower = _parts.songFollower ? _parts.songFollower() : nullptr;
    if (!target || !follower || !_parts.settingsFiles) return false;
    const std::optional<std::string> path = target->mediaPath();
    // A deck without media has nothing to link; unlinking still goes through.
    if (on && !path) return false;
    // Unlinking a deck without media passes an empty path.
    const bool linked = _parts.settingsFiles->setDeckLink(on, path.value_or(""), follower->songFields(deck));
    return on && linked;
}

IsfRenderer* MediaPanels::compositionRenderer(MediaSource* source)
{
    // A null source and a source of another kind both give null, which callers take as having no
    // parameters to show. The pointer is not owned and is good only while the source lives.
    auto* composition = dynamic_cast<CompositionSource*>(source);
    return composition ? composition->isfRenderer() : nullptr;
}

void MediaPanels::deckEjecting(unsigned deck, const std::shared_ptr<MediaSource>& oldSource)
{
    IsfRenderer* renderer = compositionRenderer(oldSource.get());
    RenderParametersView* stack = parametersView(deck);
    // Only decks A and B pass; the overlay's panel is rebuilt by rebuildOverlayPanel().
    if (!renderer || !stack || deck > kDeckB) return;
    // The caller's shared pointer keeps the old renderer alive while it is taken out of the stack.
    stack->lock();
    stack->removeRenderer(renderer);
    stack->unlock();
}

void MediaPanels::deckLoaded(unsigned deck, Deck& sender)
{
    // Holding the source for the whole call keeps the renderer valid until its panel is in place.
    const std::shared_ptr<MediaSource> source = sender.mediaSource();
    IsfRenderer* renderer = compositionRenderer(source.get());
    RenderParametersView* stack = parametersView(deck);
    if (!renderer || !stack || deck > kDeckB) return;
    const std::string title = sender.title().value_or(titleOfPath(source->path()));
    stack->lock();
    stack->addRenderer(renderer, title, MediaSource::supportedInputKeys(),
                       keysOrEmpty(ControlKeyUtils::parameterButtonKeys(int(deck))),
                       keysOrEmpty(ControlKeyUtils::parameterSliderKeys(int(deck))));
    // Done before the stack is unlocked, so updateCompositions() cannot reach the new panel until
    // its definitions have been synchronised.
    syncControlDefinitionsWithCompositionParameters(stack->viewForRenderer(renderer));
    stack->unlock();
}

void MediaPanels::syncControlDefinitionsWithCompositionParameters(CompositionParametersView* panel)
{
    // Null is allowed because the result of viewForRenderer() is passed in untested.
    if (!panel || !_parts.controlManager) return;
    panel->lock();
    panel->updateControlDefinitionsToComposition(_parts.controlManager);
    panel->unlock();
}

void MediaPanels::rebuildOverlayPanel()
{
    if (!_parametersViews[kOverlay]) return;
    RenderParametersView& stack = *_parametersViews[kOverlay];
    // Under the display lock no frame runs: the overlay's source stays what it is while its
    // inputs are read.
    if (_parts.displayLock) _parts.displayLock->lock();
    const std::shared_ptr<MediaSource> source = _parts.overlayComposition ? _parts.overlayComposition() : nullptr;
    IsfRenderer* renderer = compositionRenderer(source.get());
    stack.lock();
    // Second half of the removal that updateCompositions() began with step 1. With no overlay
    // composition the stack then gets no new panel.
    stack.removeStep2_Views();
    if (renderer)
        stack.addRenderer(renderer, titleOfPath(source->path()), MediaSource::supportedInputKeys(),
                          keysOrEmpty(ControlKeyUtils::parameterButtonKeys(int(kOverlay))),
                          keysOrEmpty(ControlKeyUtils::parameterSliderKeys(int(kOverlay))));
    // The poll's own record of the overlay's renderer, apart from _overlayRenderer, which the
    // frame compares against. Null makes updateWidgets() return at once.
    _overlayPanelRenderer = renderer;
    stack.unlock();
    if (_parts.displayLock) _parts.displayLock->unlock();
}

void MediaPanels::updateWidgets(unsigned channel, IsfRenderer* renderer)
{
    if (!renderer || !_parametersViews[channel]) return;
    RenderParametersView& stack = *_parametersViews[channel];
    // A busy stack is skipped rather than waited for; the next poll tries again.
    if (!stack.tryLock()) return;
    if (CompositionParametersView* panel = stack.viewForRenderer(renderer)) {
        panel->lock();
        panel->updateGUIToControlDefinitions(_parts.controlManager);
        panel->unlock();
    }
    stack.unlock();
}

void MediaPanels::pollTick()
{
    // Reads and clears the flag in one step before rebuilding, so a change flagged during the
    // rebuild is kept for the next poll.
    if (_overlayChanged.exchange(false)) rebuildOverlayPanel();
    updateWidgets(kOverlay, _overlayPanelRenderer);
    for (unsigned deck = kDeckA; deck <= kDeckB; ++deck) {
        Deck* target = _parts.deckManager ? _parts.deckManager->deck(deck) : nullptr;
        // The shared pointer keeps the deck's renderer alive while its widgets are updated.
        const std::shared_ptr<MediaSource> source = target ? target->mediaSource() : nullptr;
        updateWidgets(deck, compositionRenderer(source.get()));
    }
    if (MediaBankView* view = mediaBankView()) view->refreshIfBankChanged();
}

void MediaPanels::updateCompositions(const std::array<MediaSource*, 3>& sources)
{
    {
        // The inner block releases this lock before a stack lock is taken. The panel-removed
        // action takes it too, possibly from code that holds a stack, so holding both here in the
        // other order could deadlock.
        std::lock_guard guard(_retiredLock);
        if (!_retiredTextures.empty()) {
            // Needs the GL context that owns the textures to be current on the calling thread.
            glDeleteTextures(GLsizei(_retiredTextures.size()), _retiredTextures.data());
            _retiredTextures.clear();
        }
    }
    // The sources are indexed by channel: deck A, deck B, overlay. An entry may be null.
    for (unsigned channel = kDeckA; channel <= kOverlay; ++channel) {
        IsfRenderer* renderer = compositionRenderer(sources[channel]);
        if (!_parametersViews[channel]) continue;
        RenderParametersView& stack = *_parametersViews[channel];
        // Tested before the null check below, so an overlay that was taken away also counts as a
        // change: its old renderer differs from null.
        if (channel == kOverlay && renderer != _overlayRenderer) {
            // The replaced composition's panel must stop driving anything from this frame on;
            // its boxes leave the window in the poll.
            stack.lock();
            // This waits for the lock, unlike the update below, because a skipped removal would
            // leave the old panel connected.
            stack.removeStep1_Renderers();
            stack.unlock();
            _overlayRenderer = renderer;
            // Set last, after the renderers are out, so the poll finds step 1 done when it sees
            // the flag.
            _overlayChanged = true;
        }
        // If the poll or a deck load holds the stack, this channel goes without its panel update
        // for one frame instead of stalling the drawing.
        if (!renderer || !stack.tryLock()) continue;
        if (CompositionParametersView* panel = stack.viewForRenderer(renderer)) {
            panel->lock();
            panel->controlUpdate(renderer);
            panel->finishUpdate();
            panel->updateControlDefinitions(_parts.controlManager, renderer);
            panel->unlock();
        }
        stack.unlock();
    }
}

}  // namespace prasket
