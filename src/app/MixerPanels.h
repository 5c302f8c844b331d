// MixerPanels: the application's side of the mixer panels. It makes the six view objects (the
// transport panels of deck A and deck B, the effect panels of deck A, deck B and the output,
// and the transition panel), hands the effect and transition panels to their slots, wires every
// widget to its action, and keeps the panels in step with the engines from the 60 Hz poll. It
// owns the control-table follow-up (ControlFollowUp) and fills the rows that belong to the
// mixer: the transport of both decks, the crossfader links, the auto-fade, the contours and the
// external-fader switches, image capture and the media-bank loads.
//
// The actions are the ones a click on the widget performs; the follow-up calls the same ones
// when MIDI (or another source) changed a control. Preferences that the actions keep are read
// afresh each time; the frame loop's copies (FrameSettings) are written with them.
//
// Threads: main thread only. Locks: the display lock (outermost) around the deck restarts and
// the panel hand-over, the auto-fade controller's lock around its setters, the control-definition
// lock through ControlManager's keeping-in-step operations (taken only when not already held, so
// the follow-up may call the actions while it holds it).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ControlFollowUp.h"

class QWidget;

namespace prasket {

namespace platform {
class DisplayLock;
class UserDefaults;
}  // namespace platform

class AppSettingsFiles;
class AutoFadeController;
class ContourManager;
class ControlManager;
class ControlNotificationController;
class DJLinkController;
class DeckManager;
class EffectsServices;
class FXViewObject;
class FrameLoop;
class MIDIClockSource;
class NSCustomButton;
class NSCustomKnob;
class NSCustomPopUpButton;
class RoundedProgress;
class RoundedSlider;
class TransitionViewObject;
class TransportViewObject;
struct FrameSettings;

// What the panels drive and read; every part may be missing (its steps are skipped).
struct MixerPanelParts {
    ControlManager* controls = nullptr;
    DeckManager* decks = nullptr;
    AutoFadeController* autoFade = nullptr;
    ContourManager* contours = nullptr;
    EffectsServices* effects = nullptr;
    FrameLoop* frameLoop = nullptr;
    platform::DisplayLock* displayLock = nullptr;
    ControlNotificationController* notifications = nullptr;
    MIDIClockSource* midiClock = nullptr;
    DJLinkController* djLink = nullptr;
    AppSettingsFiles* settingsFiles = nullptr;
    // The media bank's load of a slot (the Load1-16 controls) and the link of a deck's media with
    // the DJ software's song (true when linked); the media panels do both.
    std::function<void(int slot)> loadMediaBankSlot;
    std::function<bool(unsigned deck, bool on)> linkDeckWithSong;
    // The effect and transition pop-ups' items in menu order.
    std::vector<uint32_t> effectTags;
    std::vector<uint32_t> transitionTags;
};

class MixerPanels {
public:
    // Makes the panels and hands them to the slots; the display link may be running.
    MixerPanels(MixerPanelParts parts, platform::UserDefaults& defaults);
    // Lets the slots go before the views; the slots and the other parts must still exist.
    ~MixerPanels();
    MixerPanels(const MixerPanels&) = delete;
    MixerPanels& operator=(const MixerPanels&) = delete;

    // Views for the windows: transport A, effect A, transport B, effect B, transition, effect O.
    FXViewObject* effectView(unsigned slot) const { return _effects[slot].get(); }
    TransitionViewObject* transitionView() const { return _transition.get(); }
    TransportViewObject* transportView(unsigned deck) const { return _transports[deck].get(); }
    ControlFollowUp& followUp() { return _followUp; }

    // The poll, in its order: the control-table follow-up (after the MIDI interpreter), then,
    // after the presets, the panels and the notifications they produce (before those are shown).
    void followControls();
    void updatePanels();

    // --- Transport and mixer ---
    void setupTransportViewObject(TransportViewObject* transport);
    void takeTransportControl(QWidget* sender);
    void restart(unsigned deck);
    void onEject(unsigned deck);
    void onMediaProgressSlider(unsigned deck);
    void onCaptureImage(unsigned deck);
    void onLink(unsigned deck);
    // The song-load follower's report: the deck's link button is enabled while its song has any
    // field, and on while its video came from the link library.
    void showSongLink(unsigned deck, bool enabled, bool on);
    void takeMixingAmount(RoundedSlider* slider);
    void takeUpfader(RoundedSlider* slider);
    void onAutoFade();
    void onHotKey(const std::string& identifier);

    // --- Fader links, auto-fade, contours and the DJ software's faders ---
    // The four crossfader links, 0 crossfader, 1 cue fader, 2 upfaders, 3 auto-fade: at most
    // one is on; the one whose control says so wins.
    void onCrossfaderLink(unsigned link);
    // `sender` the link-upfader-A or -B button, or nothing to refresh from the preferences.
    void onUpfaderLink(NSCustomButton* sender);
    void onAutofadeUsingCrossfader();
    void onAutoFadeDurationChange();
    void onAutoFadeUsesBeatDuration();
    void onAutoFadeBeatDurationSelect();
    void onReverseMIDIFaderButton();
    void onUseFaderExternalController();
    void onContourEnable();
    void onContourCrossfader();
    void onContourUpfader();
    void onContourUseExternalController();
    // Shows or hides the transport and link controls that the DJ software's connection allows.
    void updateUIForExternalControl(bool connected);
    void enableTransport(bool enable, unsigned deck);

    // The fade length for a normalised exponent: 0..1 s over the first sixth, then doubling with
    // each further sixth up to 32 s.
    static double autoFadeDurationForExponent(double exponent);
    bool linkAutofade() const { return _links[3]; }

private:
    struct Link {
        ControlEnum control;
        const char* preference;
    };
    static const std::array<Link, 4> kCrossfaderLinks;

    void wireTransitionView();
    // The links as the frame loop and the auto-fade follow them.
    void publishCrossfaderLinks();
    void installFollowUpRows();
    void applyStartupPreferences();
    NSCustomButton* crossfaderLinkButton(unsigned link) const;
    int deckOfTransportWidget(const QWidget* widget) const;
    void withDisplayLock(const std::function<void()>& work);
    void sendNotifications();
    void updateBeatLamps();
    void updateFaders();
    void followCapturedImages();
    // The media-bank item of the deck's media: its thumbnail name, and a reload of its picture.
    std::optional<std::string> thumbnailNameForDeck(unsigned deck) const;
    void reloadMediaBankImage(unsigned deck);

    MixerPanelParts _parts;
    platform::UserDefaults& _defaults;
    std::array<std::unique_ptr<TransportViewObject>, 2> _transports;
    std::array<std::unique_ptr<FXViewObject>, 3> _effects;
    std::unique_ptr<TransitionViewObject> _transition;
    ControlFollowUp _followUp;
    std::array<bool, 4> _links{};  // crossfader, cue fader, upfaders, auto-fade
    std::array<bool, 2> _linkUpfader{};
    std::array<bool, 2> _capturePending{};
    int _externalControlShown = -1;  // the connection state the panels show; -1 not yet shown
};

}  // namespace prasket
