// CompositionParametersView: the panel of one composition's published inputs, one row per input
// it can show (a label and a control). Numeric inputs with a range get a MIDI-mappable slider and
// boolean inputs a mappable check box, each bound to one of the channel's 32 parameter slider or
// button controls and tagged with a MappedParameterLabel; numbers without a range, whole numbers
// and points get number fields, colours a colour well, pictures an image well. Inputs the program
// feeds itself (deck, mix, positions...) are left out, and so is sound.
//
// Values flow four ways: widget edits are queued for the composition (pushed on the render thread
// by controlUpdate), a mappable widget writes its control at once (its ControlMapHelper), the
// control table reaches the composition when another source (MIDI) changed a control
// (updateControlDefinitions), and moves the widgets on the next poll (updateGUIToControlDefinitions).
//
// Threads and locks: built, edited and destroyed on the main thread. The render thread calls
// controlUpdate, finishUpdate and updateControlDefinitions; those, and the two poll operations,
// need the panel lock (lock/unlock), and do nothing without it. The panel lock is taken inside the
// stack lock of RenderParametersView; the control table's lock is taken inside the panel lock.
// Nothing the render thread reads is a widget: each mapped control keeps its input's range.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composition/IsfDocument.h"
#include "control/ControlDefinition.h"

class QLabel;
class QLineEdit;

namespace prasket {

class ControlManager;
class ControllableButton;
class ControllableSlider;
class IsfRenderer;
class MappedParameterLabel;

// Ties one generated mappable control to its composition input and its parameter control.
class ControlledUIObject {
public:
    enum Type { kButton = 0, kSlider = 1 };

    ControlledUIObject(QWidget* control, Type type, double minimum, double maximum);

    QWidget* control() const { return _control; }
    Type controlType() const { return _controlType; }
    void setRendererKey(const std::string& key) { _rendererKey = key; }
    const std::string& rendererKey() const { return _rendererKey; }
    // Also looks up the control's number (none for an unknown key).
    void setExternalControlKey(const std::string& key);
    const std::string& externalControlKey() const { return _externalControlKey; }
    ControlEnum externalControlID() const { return _externalControlID; }
    // The input's range, which a normalised control value spans.
    double minimum() const { return _minimum; }
    double maximum() const { return _maximum; }
    double valueForNormalised(double normalised) const { return _minimum + normalised * (_maximum - _minimum); }

    // The control's change time last pushed into the composition, and last shown in the widget.
    double lastUpdateTime() const { return _lastUpdateTime; }
    void setLastUpdateTime(double time) { _lastUpdateTime = time; }
    double lastGUIUpdateTime() const { return _lastGUIUpdateTime; }
    void setLastGUIUpdateTime(double time) { _lastGUIUpdateTime = time; }

private:
    QWidget* _control;
    Type _controlType;
    std::string _rendererKey;
    std::string _externalControlKey;
    ControlEnum _externalControlID = 1378;
    double _minimum;
    double _maximum;
    double _lastUpdateTime;
    double _lastGUIUpdateTime;
};

class CompositionParametersView : public QWidget {
public:
    using Keys = std::vector<std::string>;
    using Value = std::vector<double>;

    // Builds the rows for `inputs` in their order, leaving out `ignoreKeys`; the first 32
    // sliders and buttons are bound to `sliderKeys` and `buttonKeys` in order.
    CompositionParametersView(const std::vector<IsfInput>& inputs, const Keys& ignoreKeys, const Keys& buttonKeys,
                              const Keys& sliderKeys, QWidget* parent = nullptr);
    ~CompositionParametersView() override;

    void lock();
    void unlock();
    bool isLocked() const { return _isLocked.load(); }

    // Widgets to the control table (a new panel hands its starting values over).
    void updateControlDefinitionsToComposition(ControlManager* controlManager);
    // Control table to composition (render thread): controls changed since last pushed.
    void updateControlDefinitions(ControlManager* controlManager, IsfRenderer* renderer);
    // Control table to widgets (poll), without sending the widgets' actions.
    void updateGUIToControlDefinitions(ControlManager* controlManager);
    // Queued widget edits to the composition (render thread), then forgets them. A dropped
    // picture becomes a texture of this panel, made in the render thread's context.
    void controlUpdate(IsfRenderer* renderer);
    void finishUpdate();
    // The pictures' textures, handed over when the panel goes: they are deleted in the render
    // thread's context, where the composition that used them no longer runs.
    std::vector<unsigned> takeTextures();

    // The size that shows every row (also the widget's minimum size).
    QSize minimumSize() const { return _minSize; }
    const std::vector<ControlledUIObject>& controlledObjects() const { return _controlledObjects; }
    // The widget of an input's row (a slider, check box, field, colour well or the point's
    // pair of fields); null for an input without a row.
    QWidget* controlForInput(const std::string& key) const;
    const std::vector<QLabel*>& labels() const { return _labels; }
    const std::vector<MappedParameterLabel*>& mappingControls() const { return _mappingControls; }
    // The edits waiting for the next frame (tests).
    std::vector<std::pair<std::string, Value>> pendingUpdates();

private:
    struct Row {
        int tag = 0;  // index in _inputKeys
        IsfInputType type = IsfInputType::Float;
        QWidget* control = nullptr;
        std::vector<QLineEdit*> fields;  // number fields (two for a point)
        ControllableSlider* slider = nullptr;
        ControllableButton* button = nullptr;
        double minimum = 0.0, maximum = 1.0;
    };

    QWidget* createControl(const IsfInput& input, Row& row, int labelY, int& rowHeight);
    QLineEdit* createNumberField(const IsfInput& input, int component, bool whole, QRect frame);
    MappedParameterLabel* createMappingControl(QRect frame, QWidget* control, ControlledUIObject::Type type,
                                               const Keys& keys, const IsfInput& input, double minimum, double maximum);
    void controlAction(int tag);
    std::optional<Value> valueOfRow(const Row& row) const;
    bool hasMappedControls() const { return _numMappedButtons + _numMappedSliders > 0; }

    Keys _inputKeys;
    std::vector<Row> _rows;
    std::vector<QLabel*> _labels;
    std::vector<QWidget*> _controls;
    std::vector<MappedParameterLabel*> _mappingControls;
    std::vector<ControlledUIObject> _controlledObjects;
    std::vector<std::pair<std::string, Value>> _controlUpdate;     // guarded by _lock
    std::vector<std::pair<std::string, QImage>> _imageUpdate;      // guarded by _lock
    std::vector<std::pair<std::string, unsigned>> _imageTextures;  // render thread, under _lock
    unsigned _numMappedSliders = 0;
    unsigned _numMappedButtons = 0;
    QSize _minSize;
    std::mutex _lock;
    std::atomic<bool> _isLocked{false};
};

}  // namespace prasket
