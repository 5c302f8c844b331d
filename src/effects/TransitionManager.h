// TransitionManager: the transition choice, the model of the transition panel (a pop-up of
// transitions, one parameter knob and a refresh button). It keeps the selected transition tag
// (the pop-up's mirror), the parameter byte of the selected transition and the request to draw
// a new random transition; its store keeps every transition's parameter and the preset file.
// Choosing "Random" (0xFFFF) makes the frame loop draw a transition from those allowed in the
// preferences after every media change on a deck and whenever the user asks for a new one.
//
// Threads: no lock of its own. The main thread (panel, presets, files) and the display-link
// thread (control table under the control-definition lock, the random request, the frame's
// reads) share single words: the mirror's selection, the byte and the request flag. The mirror's
// item list is replaced only under the display lock. The panel is touched on the main thread
// only, except syncKnobControl, which writes the knob's control-table entry and is also reached
// from the display-link thread when a control selects a transition.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/SharedValue.h"
#include "effects/SlotNotification.h"
#include "effects/TransitionVariableManager.h"

namespace prasket {

struct ControlDefinition;

// The transition panel as the choice drives it; the interface subsystem implements it.
class TransitionPanel {
public:
    virtual ~TransitionPanel() = default;
    // The pop-up: its item tags (separators left out) and its selection.
    virtual std::vector<uint32_t> popUpTags() const = 0;
    virtual uint32_t popUpSelectedTag() const = 0;
    virtual void popUpSelectTag(uint32_t tag) = 0;
    virtual std::string titleForTag(uint32_t tag) const = 0;
    virtual double knobValue() const = 0;
    virtual void setKnobValue(double value) = 0;
    virtual void setKnobEnabled(bool enabled) = 0;
    virtual void setKnobHidden(bool hidden) = 0;
    virtual void setKnobDefault(double value) = 0;
    virtual void setRefreshHidden(bool hidden) = 0;
    // Writes the value into the knob's control-table entry (its mappable-widget helper). Also
    // called on the display-link thread while it holds the control-definition lock (a control
    // selected a transition): take that lock only when the calling thread does not hold it.
    virtual void syncKnobControl(double value) = 0;
};

class TransitionManager {
public:
    enum class Sender { PopUp, Knob, Refresh };
    static constexpr uint32_t kRandomTag = 0xFFFF;

    explicit TransitionManager(uint32_t capacity);

    // The mirror's items: the panel's pop-up when there is a panel, else these tags.
    void setTransitionTags(std::vector<uint32_t> tags);
    void setGUIControls(TransitionPanel* panel);
    void setPresetFile(const std::string& path) { _presetPath = path; }
    PresetFileStatus readFromFile();
    bool writeToFile();
    TransitionVariableManager& variableManager() { return *_variableManager; }
    // After the pop-up was rebuilt: a new mirror selecting the tag the old one had. The caller
    // holds the display lock.
    void updateTransitionPopupList();
    void initGUI();
    // Called after the selected transition changed (the Stay transitions' channel follows it).
    void setTransitionChangeAction(std::function<void()> action) { _transitionChanged = std::move(action); }

    // --- Main thread ---
    void onGUIControl(Sender sender);
    std::optional<SlotNotification> updateGUI(uint32_t notificationMask, uint32_t randomTransitionTag);
    void loadVariablesFromVariableManager();
    void updateValueEnabledState();
    void testTransitionChange();

    // --- Any thread ---
    uint32_t SAFESelectTag() const { return _mirror->selectedTag(); }
    double SAFEValue1() const { return double(transitionValue1Int.load()) / 255.0; }
    double SAFEValue1ForTransition(uint32_t tag) const
    {
        return double(_variableManager->getTransitionValue(tag, 0)) / 255.0;
    }
    void SAFEUpdateSelect(uint32_t tag);
    void SAFEUpdateValue1(double value);
    bool SAFEShouldUpdateRandomTransition() const { return transitionRefreshBool.load(); }
    void setUpdateRandomTransition(bool update) { transitionRefreshBool = update; }
    // Control kinds: 0 MixMode, 1 TransitionO1Value1, 2 TransitionO1RefreshRandom.
    void SAFEUpdateControl(unsigned kind, const ControlDefinition* definition, double* lastUpdate);

private:
    void showHideControls(uint32_t tag);
    void storeValueByte(uint32_t byte);

    TransitionPanel* _panel = nullptr;
    std::unique_ptr<TagMirror> _mirror;
    uint32_t lastTransitionSelectTag = 0;
    uint32_t lastRandomTransitionTag = 0;
    bool transitionV1Enabled = true;
    SharedValue<uint32_t> transitionValue1Int{0};
    SharedValue<bool> transitionRefreshBool{true};
    std::unique_ptr<TransitionVariableManager> _variableManager;
    std::string _presetPath;
    std::function<void()> _transitionChanged;
};

}  // namespace prasket
