// ControlMapHelper: the companion that makes an on-screen widget MIDI-mappable. It binds the
// widget to one control of the control table by key, writes the widget's value into that
// control when the user operates the widget, and implements mapping mode: while mapping mode
// is shown it draws over the widget whether the control has MIDI input and output mappings,
// and a click on the widget (or an Alt-click at any time, Alt standing for the Option key)
// starts MIDI learn for the control instead of operating the widget.
//
// ControlMapHelperManager is the process-wide registry of the helpers that have a parent
// widget. It switches mapping mode for all of them at once, recomputes their mapped states
// from the current mapping set, and answers which interpretation mode a newly learned
// mapping should get when a widget declares one.
//
// Ownership: a widget owns its helper. The registry does not own helpers; a helper leaves it
// when its parent is cleared or when it is destroyed, so no registered helper outlives its
// widget.
//
// Threads: main thread only. The registry takes the control manager's object lock and its
// control-definition lock itself, one at a time and never both, and calls into the helpers
// only after releasing them. The sync operations write the control table holding the
// control-definition lock (unless the calling thread already holds it), since the display-
// link thread reads the table under it.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/ControlKeyUtils.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWidget;

namespace prasket {

class ControlManager;

class ControlMapHelper {
public:
    // Bits of the mapped state.
    static constexpr int32_t kHasInputMapping = 1;
    static constexpr int32_t kHasOutputMapping = 2;
    // The size of the output corner of the overlay, in points along each edge.
    static constexpr double kOutputCornerSize = 12.0;
    static const QColor kUnmappedColor;
    static const QColor kMappedColor;

    // The class-wide learn action, sent with the helper on a learn click; the application
    // sets it once at start-up (it opens or closes the learn pop-up for the helper's control).
    using LearnAction = std::function<void(ControlMapHelper& sender)>;
    static void setLearnAction(LearnAction action);

    ControlMapHelper();
    ~ControlMapHelper();
    ControlMapHelper(const ControlMapHelper&) = delete;
    ControlMapHelper& operator=(const ControlMapHelper&) = delete;

    // Binds to a control by key; a key that names no control keeps the helper controllable
    // (it shows red and opens learn) but its syncs write nothing.
    void setControlKey(const std::string& key);
    const std::string& controlKey() const { return _controlKey; }
    ControlEnum controlEnum() const { return _controlEnum; }
    bool isControllable() const { return _controlKey != kUndefinedControlKey; }

    // Hit-test and drawing rectangle in the parent's coordinates.
    void setFrame(const QRectF& frame) { _frame = frame; }
    QRectF frame() const { return _frame; }
    // Registers with the registry while the parent is set; nullptr leaves it.
    void setParent(QWidget* parent);
    QWidget* parent() const { return _parent; }
    // Whether a click anywhere in the parent counts too (single-area widgets).
    void setUseParent(bool useParent) { _useParent = useParent; }

    // Write the widget's value into the control: a normalised value (clamped to 0..1 by the
    // table), or on/off.
    void syncWithDouble(double value);
    void syncWithBoolean(bool on);

    // The learn click: true when the click belongs to MIDI learn (the widget then ignores
    // it). `pointInWindow` is the event's location in window coordinates for a single-area
    // widget, or in the widget's own coordinates for a widget with several areas.
    bool mouseDown(const QMouseEvent& event, const QPointF& pointInWindow);
    // True while the helper owns the mouse since a learn click.
    bool mouseDragged() const { return _mouseFocus; }
    // True (and the mouse let go) when the helper owned it.
    bool mouseUp();

    // Draws the mapping state over `view`'s bounds (or over the frame for nullptr), in the
    // view's device coordinates. Nothing unless mapping mode is shown and the helper is
    // controllable.
    void drawControlState(QPainter& painter, const QWidget* view) const;

    void setShowControlState(bool show);
    bool showControlState() const { return _showControlState; }
    void setControlState(int32_t state);
    int32_t controlState() const { return _controlState; }
    void setCanMapOutput(bool canMapOutput);
    bool canMapOutput() const { return _canMapOutput; }

    // Interpretation modes proposed when a MIDI note (basic type 0) or a control change
    // (any other type) is learned for this widget.
    void setDefaultAdvancedControlTypeForMIDINoteType(std::optional<uint32_t> mode);
    void setDefaultAdvancedControlTypeForMIDICCType(std::optional<uint32_t> mode);
    std::optional<uint32_t> advancedControlTypeForBasicMIDIType(uint32_t basicMIDIType) const;

private:
    void takeMouseFocus();
    void redrawParent() const;
    template <class Write>
    void writeControl(Write write);

    std::string _controlKey = kUndefinedControlKey;
    ControlEnum _controlEnum = kNoControl;
    QRectF _frame{0, 0, 1, 1};
    bool _mouseFocus = false;
    bool _useParent = true;
    QWidget* _parent = nullptr;
    bool _showControlState = false;
    int32_t _controlState = 0;
    bool _canMapOutput = false;
    std::optional<uint32_t> _defaultAdvancedControlTypeForMIDINoteType;
    std::optional<uint32_t> _defaultAdvancedControlTypeForMIDICCType;
};

class ControlMapHelperManager {
public:
    // The shared registry, created on first use.
    static ControlMapHelperManager& sharedControlMapHelperManager();
    // Releases the shared registry (at quit, after its control manager was cleared).
    static void cleanUpSharedControlMapHelperManager();
    static void registerHelper(ControlMapHelper* helper);
    // Ignores nullptr, and does nothing when no registry exists.
    static void deregisterHelper(ControlMapHelper* helper);
    // Recomputes every mapped state, then shows or hides mapping mode on every helper.
    static void setControlMappingEnabled(bool enabled);
    static void updateMappedStates();
    // In mapping mode, Return (or Enter) opens learn for the control under the pointer, as a
    // click there does: the way in from the keyboard where the window manager keeps Alt-clicks
    // for itself. True when the key was taken. `pointer` is the pointer's global position.
    static bool learnKeyPressed(const QKeyEvent& event, QPoint pointer);

    ControlMapHelperManager() = default;
    ~ControlMapHelperManager();
    ControlMapHelperManager(const ControlMapHelperManager&) = delete;
    ControlMapHelperManager& operator=(const ControlMapHelperManager&) = delete;

    // The mapped state of a key in the current mapping set; 0 without a control manager.
    int32_t controlStateForControlKey(const std::string& key) const;
    void updateMappedStateForHelper(ControlMapHelper* helper);
    // The control manager is owned by the application, which clears it here before it frees
    // it. While set, the control manager's learn asks this registry for the interpretation
    // mode that widgets declare.
    void setControlManager(ControlManager* controlManager);
    ControlManager* controlManager() const { return _controlManager; }
    void addHelper(ControlMapHelper* helper);
    void removeHelper(ControlMapHelper* helper);
    const std::vector<ControlMapHelper*>& helpers() const { return _helpers; }
    bool showControlState() const { return _showControlState; }
    void internalSetControlMappingEnabled(bool enabled);
    void internalUpdateMappedStates();
    // The mode the last registered helper with this key declares for the basic MIDI type.
    std::optional<uint32_t> advancedControlTypeForBasicMIDIType(uint32_t basicMIDIType, const std::string& key) const;

private:
    std::vector<ControlMapHelper*> _helpers;  // in registration order
    ControlManager* _controlManager = nullptr;
    bool _showControlState = false;
};

}  // namespace prasket
