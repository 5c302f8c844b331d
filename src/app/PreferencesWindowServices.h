// PreferencesWindowServices: the application's side of the preferences window. It owns the
// window (made at launch, shown from the Prasket menu) and applies every setting the window
// changes to the running program at once: it observes the user defaults and runs the handler of
// the area a changed key belongs to (output picture, mixer and fader settings, auto-fade,
// contours, media cache and looping, theme). Settings whose handlers live elsewhere (windows and
// previews in the shell, notifications, the DJ-software matching, frame sharing) are applied by
// those parts' own observers. Changes of the effect and transition order lists rebuild the
// effect and transition menus.
//
// The same handlers apply the stored values at launch, so launch and a change in the window
// cannot disagree.
//
// Threads: main thread only. The handlers that change what the frame loop reads take the
// display lock (the outermost lock) around those changes; the rest write atomics the frame loop
// reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace prasket {

namespace platform {
class DisplayLock;
class UserDefaults;
}  // namespace platform

class AppPrefsWindowController;
class ControlManager;
class DeckManager;
class EffectsServices;
class FXAutomationServices;
class FrameLoop;
class MixerPanels;
class PluginOrderList;
class SamplerServices;
class UITheme;
struct RenderSettings;

// What the handlers drive; every part may be missing (its steps are skipped).
struct PreferencesWindowParts {
    FrameLoop* frameLoop = nullptr;
    DeckManager* decks = nullptr;
    SamplerServices* sampler = nullptr;
    MixerPanels* mixer = nullptr;
    EffectsServices* effects = nullptr;
    FXAutomationServices* fxAutomation = nullptr;
    ControlManager* controls = nullptr;
    platform::DisplayLock* displayLock = nullptr;
    PluginOrderList* effectList = nullptr;
    PluginOrderList* transitionList = nullptr;
    uint64_t totalMemoryBytes = 0;
    bool frameSharingAvailable = false;
    // The output surface's swap interval, and the full-screen output's level while it is shown.
    std::function<void()> applySwapInterval;
    std::function<void()> applyFullScreenLevel;
    std::function<void()> configureAdvancedOutput;
};

class PreferencesWindowServices {
public:
    PreferencesWindowServices(PreferencesWindowParts parts, platform::UserDefaults& defaults);
    ~PreferencesWindowServices();
    PreferencesWindowServices(const PreferencesWindowServices&) = delete;
    PreferencesWindowServices& operator=(const PreferencesWindowServices&) = delete;

    void showWindow();
    AppPrefsWindowController& window() { return *_window; }

    // The effect pop-ups of the three slots and the transition pop-up list the enabled rows of
    // the order lists, in order ("None" or "Dissolve" when a list has none); the selected item
    // stays selected when it is still listed.
    void rebuildEffectMenus();
    void rebuildTransitionMenu();

private:
    // Keeps the frame loop out until the lock goes (nothing to hold without a display lock).
    std::unique_lock<platform::DisplayLock> lockDisplay() const;
    void onPreferenceChanged(const std::string& key);
    void onCacheSizeSlider();
    void onSmoothFader();
    void onLoopMedia();
    void onEnableBeatViews();
    void onZeroAlphaChannel();
    void onOutputQuality();
    void onOutputScalingMethod();

    PreferencesWindowParts _parts;
    platform::UserDefaults& _defaults;
    std::unique_ptr<AppPrefsWindowController> _window;
    int _observer = -1;
};

// The output picture's settings the frame loop reads, from the user defaults.
void applyOutputPreferences(RenderSettings& output, const platform::UserDefaults& defaults);
// The frame cache of each deck and each of the eight sample pads for the requested total
// (megabytes), the total lowered so that it never takes the machine's last 750 MB (`storedMB` is
// the total to keep in the preferences: lowered, or as requested). Decks and pads together hold
// no more than the total: the pads take a 32nd of it each, at most kMostPadFrameCacheMB (a pad
// plays forwards and needs only the few frames ahead of its play head), and the decks half each
// of the rest.
struct FrameCacheShares {
    uint32_t perDeck = 0;
    uint32_t perPad = 0;
};
FrameCacheShares frameCacheShares(long requestedMB, uint64_t totalMemoryBytes, long* storedMB = nullptr);
// Twelve 1080p pictures as decoded (4:2:0, 3,110,400 bytes each): three ahead of the play head.
constexpr uint32_t kMostPadFrameCacheMB = 36;
uint32_t frameCacheMBPerDeck(long requestedMB, uint64_t totalMemoryBytes, long* storedMB = nullptr);
// The frame-cache total the decks and pads share (megabytes): `cacheMBSize`, or 0 while "Cache decoded
// frames" (`cacheFrames`) is off. 0 leaves each deck and pad only the frames it shows.
long requestedFrameCacheMB(const platform::UserDefaults& defaults);
// The interface theme stored in `interfaceTheme`: 0 dark, 1 light, 2 flat; dark for anything else.
std::shared_ptr<UITheme> interfaceThemeFor(long stored);

}  // namespace prasket
