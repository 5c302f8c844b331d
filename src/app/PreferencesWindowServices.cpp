/*
 * Carries preference changes into the running program. The store's observer calls one dispatcher,
 * which picks a handler by key; the handler reads the current value from the store again and hands
 * it to the frame loop, mixer, decks, sampler or effects. Edits to the effect and transition lists
 * arrive by a separate path, their change actions, which refill the pop-ups and then bring the
 * managers into line. The parts are borrowed pointers, and a null one makes its step do nothing.
 * Work on decks, pads, effect tags and the clear colour is done under the display lock when there
 * is one.
 */
#include "app/PreferencesWindowServices.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/EffectsServices.h"
#include "app/FXAutomationServices.h"
#include "app/FrameLoop.h"
#include "app/MixerPanels.h"
#include "app/OutputMathController.h"
#include "app/SamplerServices.h"
#include "app/PreferenceRanges.h"
#include "control/ControlKeyUtils.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "effects/PluginOrderList.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "platform/DisplayLock.h"
#include "platform/FullScreen.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLInfo.h"
#include "render/TransitionUtils.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "ui/BeatView.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/OutputWindow.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

// Keys whose handler is applyOutputPreferences.
constexpr std::array kOutputKeys = {
    "outputArrangement",  "enableAntialiasing", "enableFrameBlending",    "enableOutputColorCorrection",
    "outputBrightness",   "outputSaturation",   "outputContrast",         "outputFlipHorizontal",
    "outputFlipVertical", "previewUpdateRate",  "displayDebugBufferViews"};

// The key is a std::string, so the array's C strings are compared by their characters, not by
// address.
bool isOneOf(const std::string& key, const auto& keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Puts the tags in the pop-up, titled, keeping the selected tag selected when it is still there.
// Answers true when the selection is gone: the pop-up then shows its first item, which the caller
// chooses once the engine has the new list, so that pop-up and engine agree.
bool fillPopUp(NSCustomPopUpButton* popUp, const std::vector<uint32_t>& tags,
               const std::function<std::string(uint32_t)>& title)
{
    // A null pop-up answers false, so a caller that sees true may use the pointer without testing
    // it again.
    if (!popUp) return false;
    // Read before the items are removed, since the selection belongs to the old list.
    const std::optional<int32_t> selected = popUp->selectedTag();
    popUp->removeAllItems();
    for (uint32_t tag : tags)
        popUp->addItem(QString::fromStdString(title(tag)), int32_t(tag));
    popUp->update();
    // With nothing selected beforehand the answer is false, and the caller makes no choice on the
    // user's behalf.
    return selected && !popUp->selectItemWithTag(*selected);
}

// Keeps a control's number of steps equal to the number of menu items, so its travel matches the
// menu after a rebuild.
void setSteps(ControlManager* controls, const char* key, size_t count)
{
    if (controls)
        shell::ShellMenus::setControlSteps(*controls, ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key),
                                           int(count));
}

}  // namespace

// Reads the whole group each time, whichever key changed. A preference added here must also be
// added to kOutputKeys, or changing it will have no effect until another key of the group changes.
void applyOutputPreferences(RenderSettings& output, const platform::UserDefaults& prefs)
{
    // The value is limited to 0 to 4 before the cast, so a negative stored number cannot wrap to a
    // huge unsigned one.
    output.outputArrangement = static_cast<uint32_t>(integerPreference(prefs, "outputArrangement"));
    output.enableAntiAliasing = prefs.boolForKey("enableAntialiasing");
    output.enableFrameBlending = prefs.boolForKey("enableFrameBlending");
    output.outputEnableColorCorrection = prefs.boolForKey("enableOutputColorCorrection");
    // Percentages become factors: the range 0 to 200 gives 0.0 to 2.0, and 100 gives 1.0, as for
    // contrast and saturation below.
    output.outputBrightness = realPreference(prefs, "outputBrightness") / 100.0;
    output.outputContrast = realPreference(prefs, "outputContrast") / 100.0;
    output.outputSaturation = realPreference(prefs, "outputSaturation") / 100.0;
    output.outputFlipHorizontal = prefs.boolForKey("outputFlipHorizontal");
    output.outputFlipVertical = prefs.boolForKey("outputFlipVertical");
    output.previewUpdateRateTag = static_cast<uint32_t>(integerPreference(prefs, "previewUpdateRate"));
    output.displayDebugBuffers = prefs.boolForKey("displayDebugBufferViews");
}

// Splits one cache total between the sampler pads and the two decks. The pads together get at most
// a quarter, less when the limit per pad applies, and the decks halve the rest. Integer division
// may leave a megabyte unassigned, never one too many.
FrameCacheShares frameCacheShares(long requestedMB, uint64_t totalMemoryBytes, long* storedMB)
{
    long cacheMB = requestedMB;
    const long physicalMB = static_cast<long>(totalMemoryBytes >> 20);
    // Leaves 750 MB of physical memory outside the cache: with 4096 MB, a request for 5000 is
    // lowered to 3346, while 1000 stays as it is. A machine reporting 750 MB or less, or 0, does
    // not lower the request.
    if (physicalMB > 750 && cacheMB > physicalMB - 750) cacheMB = physicalMB - 750;
    if (storedMB) *storedMB = cacheMB;
    const long total = std::max(0L, cacheMB);
    constexpr long kPads = SamplerManager::kNumChannels;
    FrameCacheShares shares;
    // Dividing by four times the pad count gives each pad its part of a quarter of the total.
    // Because the pads' sum cannot exceed that quarter, the subtraction for the decks below cannot
    // go negative.
    shares.perPad = static_cast<uint32_t>(std::min<long>(kMostPadFrameCacheMB, total / (4 * kPads)));
    shares.perDeck = static_cast<uint32_t>((total - kPads * long(shares.perPad)) / 2);
    return shares;
}

uint32_t frameCacheMBPerDeck(long requestedMB, uint64_t totalMemoryBytes, long* storedMB)
{
    return frameCacheShares(requestedMB, totalMemoryBytes, storedMB).perDeck;
}

// Switching caching off asks for 0 without touching the stored size, so switching it on again
// brings the earlier size back.
long requestedFrameCacheMB(const platform::UserDefaults& defaults)
{
    return defaults.boolForKey("cacheFrames") ? integerPreference(defaults, "cacheMBSize") : 0;
}

// Any number other than 1 or 2, including 0, gives the dark theme, so an unknown stored value
// still yields a theme.
std::shared_ptr<UITheme> interfaceThemeFor(long stored)
{
    switch (stored) {
        case 1:
            return std::make_shared<UIRetroLightTheme>();
        case 2:
            return std::make_shared<UIPrasket12Theme>();
        default:
            return std::make_shared<UIRetroDarkTheme>();
    }
}

PreferencesWindowServices::PreferencesWindowServices(PreferencesWindowParts parts, platform::UserDefaults& defaults)
    : _parts(std::move(parts)), _defaults(defaults)
{
    PrefsWindowParts windowParts;
    // Null without the effects part; the table is borrowed from it, not copied.
    windowParts.randomTransitions = _parts.effects ? &_parts.effects->randomTransitionTable() : nullptr;
    windowParts.effectList = _parts.effectList;
    windowParts.transitionList = _parts.transitionList;
    windowParts.frameSharingAvailable = _parts.frameSharingAvailable;
    windowParts.configureAdvancedOutput = _parts.configureAdvancedOutput;
    _window = std::make_unique<AppPrefsWindowController>(_defaults, windowParts);
    if (_parts.effectList) _parts.effectList->setChangeAction([this] { rebuildEffectMenus(); });
    if (_parts.transitionList) _parts.transitionList->setChangeAction([this] { rebuildTransitionMenu(); });
    // The two settings launch did not apply yet.
    onEnableBeatViews();
    onZeroAlphaChannel();
    // Registered last, once the window exists and the first settings are applied, so a change
    // reported by the store finds the object complete.
    _observer = _defaults.addObserver([this](const std::string& key) { onPreferenceChanged(key); });
}

PreferencesWindowServices::~PreferencesWindowServices()
{
    // The observer and both change actions capture this object, so they are withdrawn before its
    // members go. The store and the two lists must therefore still exist when this runs.
    _defaults.removeObserver(_observer);
    if (_parts.effectList) _parts.effectList->setChangeAction({});
    if (_parts.transitionList) _parts.transitionList->setChangeAction({});
}

std::unique_lock<platform::DisplayLock> PreferencesWindowServices::lockDisplay() const
{
    // Without a display lock the answer is an empty unique_lock, which holds nothing and releases
    // nothing, so callers need no separate case.
    if (!_parts.displayLock) return {};
    return std::unique_lock<platform::DisplayLock>(*_parts.displayLock);
}

void PreferencesWindowServices::showWindow()
{
    _window->showWindow();
}

// The order of the chain matters at the test for a missing mixer: the branches below it use the
// mixer unchecked. A new key that uses the mixer belongs below that test, and one that does not
// belongs above it, or it would be ignored when there is no mixer.
void PreferencesWindowServices::onPreferenceChanged(const std::string& key)
{
    MixerPanels* mixer = _parts.mixer;
    FrameLoop* frameLoop = _parts.frameLoop;
    if (isOneOf(key, kOutputKeys)) {
        if (frameLoop) applyOutputPreferences(frameLoop->renderSettings(), _defaults);
    } else if (key == "outputQuality") {
        onOutputQuality();
    } else if (key == "outputScalingMethod") {
        onOutputScalingMethod();
    } else if (key == "XFaderCut") {
        // The preference runs from 0 to 1 and the frame loop's setting from 0 to 0.25, so 0.5 is
        // handed over as 0.125.
        if (frameLoop) frameLoop->settings().externalXFaderCut = realPreference(_defaults, "XFaderCut") * 0.25;
    } else if (key == "autofadeUsingVelocity") {
        if (frameLoop) frameLoop->settings().autofadeUsingVelocity = _defaults.boolForKey(key);
    } else if (key == "enableDelayCompensation" || key == "delayCompensation") {
        // Either key refreshes both settings, so the switch and the amount are handed over
        // together.
        if (!frameLoop) return;
        frameLoop->settings().enableDelayCompensation = _defaults.boolForKey("enableDelayCompensation");
        frameLoop->settings().delayCompensation = realPreference(_defaults, "delayCompensation");
    } else if (key == "useMIDIClock") {
        if (frameLoop) frameLoop->settings().useMIDIClock = _defaults.boolForKey(key);
    } else if (key == "useSmoothing") {
        onSmoothFader();
    } else if (key == "loopMedia") {
        onLoopMedia();
    } else if (key == "cacheMBSize" || key == "cacheFrames") {
        onCacheSizeSlider();
    } else if (key == "enableBeatViews") {
        onEnableBeatViews();
    } else if (key == "zeroAlphaChannel") {
        onZeroAlphaChannel();
    } else if (key == "useSwapInterval1") {
        if (_parts.applySwapInterval) _parts.applySwapInterval();
    } else if (key == "lowerFullScreenWindowLevel") {
        if (_parts.applyFullScreenLevel) _parts.applyFullScreenLevel();
    } else if (key == "interfaceTheme") {
        UIThemeManager::defaultThemeManager().setTheme(interfaceThemeFor(_defaults.integerForKey(key)));
    } else if (!mixer) {
        return;
    } else if (key == "reverseMIDIFader") {
        mixer->onReverseMIDIFaderButton();
    } else if (key == "crossfaderUseExt" || key == "upfaderUseExt" || key == "cuefaderUseExt" || key == "eqsUseExt") {
        mixer->onUseFaderExternalController();
    } else if (key == "contourEnable") {
        mixer->onContourEnable();
    } else if (key == "contourX") {
        mixer->onContourCrossfader();
    } else if (key == "contourUp") {
        mixer->onContourUpfader();
    } else if (key == "contourUseExt") {
        mixer->onContourUseExternalController();
    } else if (key == "autofadeUsesBeatDuration") {
        mixer->onAutoFadeUsesBeatDuration();
    } else if (key == "autoFadeDurationNormalisedExponent") {
        mixer->onAutoFadeDurationChange();
    } else if (key == "autofadeUsingCrossfaderPoint") {
        mixer->onAutofadeUsingCrossfader();
    }
}

void PreferencesWindowServices::onOutputQuality()
{
    OutputMathController* output = OutputMathController::sharedOutputMathController();
    if (!output) return;
    // The lock is taken and released by hand, so a return added between the two calls would leave
    // it held.
    output->lock();
    output->updateOutputScale();
    output->unlock();
}

void PreferencesWindowServices::onOutputScalingMethod()
{
    OutputMathController* output = OutputMathController::sharedOutputMathController();
    if (!output) return;
    output->lock();
    output->setOutputScalingMethod(static_cast<uint32_t>(integerPreference(_defaults, "outputScalingMethod")));
    output->unlock();
}

// Serves both the size and the on/off key: with caching off the request is 0, so decks and pads
// are given 0. The limits come from the same split that frameCacheMBPerDeck uses.
void PreferencesWindowServices::onCacheSizeSlider()
{
    long stored = 0;
    const long requested = requestedFrameCacheMB(_defaults);
    const FrameCacheShares shares = frameCacheShares(requested, _parts.totalMemoryBytes, &stored);
    if (_parts.decks) {
        // The decks and the pads are resized under two separate holds of the display lock, so the
        // lock is free for a moment between them.
        const std::unique_lock<platform::DisplayLock> lock = lockDisplay();
        for (unsigned index = 0; index < 2; ++index)
            if (Deck* deck = _parts.decks->deck(index)) deck->setCacheSize(shares.perDeck);
    }
    if (_parts.sampler) {
        const std::unique_lock<platform::DisplayLock> lock = lockDisplay();
        _parts.sampler->setPadCacheMB(shares.perPad);
    }
    // The lowered total is kept, so the window and the next launch show what is used.
    if (stored != requested) _defaults.setInteger(stored, "cacheMBSize");
}

// The same switch goes to the decks, the three effect slots and the mixer effect, so that faders
// in these places behave alike.
void PreferencesWindowServices::onSmoothFader()
{
    const bool smoothed = _defaults.boolForKey("useSmoothing");
    if (_parts.decks) _parts.decks->setIsSmoothed(smoothed);
    if (_parts.effects)
        for (unsigned slot = 0; slot < 3; ++slot)
            _parts.effects->fxManager(slot).setIsSmoothed(smoothed);
    if (_parts.fxAutomation) _parts.fxAutomation->mixerFX().setIsSmoothed(smoothed);
}

void PreferencesWindowServices::onLoopMedia()
{
    if (_parts.decks) _parts.decks->setLoopsMedia(_defaults.boolForKey("loopMedia"));
}

void PreferencesWindowServices::onZeroAlphaChannel()
{
    // Before OpenGL is initialised there is nothing to set, and the call returns without taking
    // the lock. The constructor calls this too, so the case can arise at launch.
    if (!GetOpenGLInfo()->initialised) return;
    const std::unique_lock<platform::DisplayLock> lock = lockDisplay();
    // The preference is inverted on its way: on clears to alpha 0, off to alpha 1.
    SetOpenGLClearAlpha(_defaults.boolForKey("zeroAlphaChannel") ? 0.0f : 1.0f);
}

void PreferencesWindowServices::onEnableBeatViews()
{
    // Each level may be missing: the mixer, a slot's view or its beat view. A missing one is
    // skipped and the other slots are still set.
    if (!_parts.mixer) return;
    const bool shown = _defaults.boolForKey("enableBeatViews");
    for (unsigned slot = 0; slot < 3; ++slot)
        if (FXViewObject* view = _parts.mixer->effectView(slot))
            if (BeatView* beat = view->fxBeatView()) beat->setVisible(shown);
}

// Works in a fixed order: the pop-ups are filled, the control steps set, the managers updated
// under the display lock, and a replacement chosen last. If a slot shows effect 7 and the enabled
// tags change from 3, 7, 9 to 3, 9, its selection is gone and the slot moves to 3.
void PreferencesWindowServices::rebuildEffectMenus()
{
    std::vector<uint32_t> tags = _parts.effectList ? _parts.effectList->enabledTagArray() : std::vector<uint32_t>{};
    // The menu is never left empty: with nothing enabled, or without a list, it holds tag 0 alone,
    // so item 0 exists for the replacement choice.
    if (tags.empty()) tags = {0};
    const EffectUtils& titles = EffectUtils::sharedEffectUtils();
    auto title = [&titles](uint32_t tag) { return titles.getTitleForTag(tag).value_or("?"); };
    std::array<NSCustomPopUpButton*, 3> popUps{};
    std::array<bool, 3> selectionGone{};
    for (unsigned slot = 0; slot < 3; ++slot) {
        FXViewObject* view = _parts.mixer ? _parts.mixer->effectView(slot) : nullptr;
        popUps[slot] = view ? view->fxSelect() : nullptr;
        selectionGone[slot] = fillPopUp(popUps[slot], tags, title);
    }
    // The three controls get the same count because the three slots share one tag list.
    for (const char* key : {"FXA1Select", "FXB1Select", "FXO1Select"})
        setSteps(_parts.controls, key, tags.size());
    if (_parts.effects) {
        const std::unique_lock<platform::DisplayLock> lock = lockDisplay();
        for (unsigned slot = 0; slot < 3; ++slot) {
            FXManager& manager = _parts.effects->fxManager(slot);
            // A manager whose slot has a pop-up is told to update its list, which is why the
            // pop-ups are filled first. A slot without one is given the tags directly.
            if (popUps[slot])
                manager.updateEffectPopupList();
            else
                manager.setEffectTags(tags);
        }
    }
    // An effect taken off the menu gives way to the menu's first item, as if chosen there.
    for (unsigned slot = 0; slot < 3; ++slot)
        if (selectionGone[slot]) popUps[slot]->chooseItemAtIndex(0);
}

// Follows the order of the effect rebuild for the single transition pop-up: fill, set steps,
// update the manager under the lock, then choose a replacement with the lock released.
void PreferencesWindowServices::rebuildTransitionMenu()
{
    std::vector<uint32_t> tags =
        _parts.transitionList ? _parts.transitionList->enabledTagArray() : std::vector<uint32_t>{};
    // The fallback here is tag 1, not the 0 used for effects, so the list always has a first item
    // to choose.
    if (tags.empty()) tags = {1};
    const TransitionUtils& titles = TransitionUtils::sharedTransitionUtils();
    auto title = [&titles](uint32_t tag) { return titles.getTitleForTag(tag).value_or(std::string()); };
    TransitionViewObject* view = _parts.mixer ? _parts.mixer->transitionView() : nullptr;
    NSCustomPopUpButton* popUp = view ? view->transitionSelect() : nullptr;
    // True only when there is a pop-up, which is why the choice at the end uses the pointer
    // without a test.
    const bool selectionGone = fillPopUp(popUp, tags, title);
    setSteps(_parts.controls, "MixMode", tags.size());
    if (_parts.effects) {
        const std::unique_lock<platform::DisplayLock> lock = lockDisplay();
        if (popUp)
            _parts.effects->transitionManager().updateTransitionPopupList();
        else
            _parts.effects->transitionManager().setTransitionTags(tags);
    }
    // The mix never goes without a transition: one taken off the menu gives way to the first.
    if (selectionGone) popUp->chooseItemAtIndex(0);
}

// --- The application's side: made after the panels and the shell, released before them. ---

void AppController::createPreferencesWindow()
{
    // The pointers are borrowed from this controller's members, so the preferences object has to
    // be released while they still exist; its destructor uses the two lists.
    PreferencesWindowParts parts;
    parts.frameLoop = _frameLoop.get();
    parts.decks = _deckManager.get();
    parts.sampler = _sampler.get();
    parts.mixer = _mixerPanels.get();
    parts.effects = _effects.get();
    parts.fxAutomation = _fxAutomation.get();
    parts.controls = _controlManager.get();
    parts.displayLock = _displayLinkLock.get();
    parts.effectList = _effectList.get();
    parts.transitionList = _transitionList.get();
    // Handed over in bytes; the cache split converts it to megabytes.
    parts.totalMemoryBytes = _totalMemory;
    parts.frameSharingAvailable = QFileInfo::exists(QString::fromStdString(outputPluginBundlePath()));
    parts.applySwapInterval = [this] { applySwapInterval(); };
    // The level belongs to the full-screen window: shown again at its new level, as entering
    // full screen does; in a window it takes effect at the next full screen.
    parts.applyFullScreenLevel = [this] {
        if (!_bfullscreen || !_outputWindow) return;
        // The screen is noted before the window is shown again, and the same one is used for the
        // window and for resuming the display link.
        QScreen* screen = _outputWindow->screen();
        // The display link is held before the renderer is reset and resumed after the window is
        // back, so the change of window falls between the two. The held call's answer must be
        // passed on to the resume.
        const bool wanted = holdDisplayLinkForWindowChange();
        resetRendererForNewContext();
        platform::showFullScreenOn(
            *_outputWindow, screen,
            !platform::UserDefaults::standardUserDefaults().boolForKey("lowerFullScreenWindowLevel"));
        resumeDisplayLink(screen, wanted);
    };
    parts.configureAdvancedOutput = [this] {
        // The first call fetches the shell's stored action and the second runs it; an action that
        // was never set is skipped.
        if (_shell && _shell->showAdvancedOutput()) _shell->showAdvancedOutput()();
    };
    _preferencesWindow =
        std::make_unique<PreferencesWindowServices>(std::move(parts), platform::UserDefaults::standardUserDefaults());
}

}  // namespace prasket
