/*
 * Lays out a column of controls for a composition's inputs and carries values between them, the
 * renderer and the control table. An edit enters controlAction, which queues the newest value or
 * picture per input under _lock. The consumer calls lock, then controlUpdate to apply the queues,
 * finishUpdate to empty them, and unlock. Sliders and buttons that get a control key are also tied
 * to the table: updateControlDefinitions takes table changes to the renderer,
 * updateGUIToControlDefinitions takes them to the widgets, and
 * updateControlDefinitionsToComposition writes the widgets' state into the table. These three do
 * nothing unless the panel is locked.
 */
#include "panels/media/CompositionParametersView.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <limits>

#include "composition/IsfRenderer.h"
#include "control/ControlKeyUtils.h"
#include "control/ControlManager.h"
#include "core/ActionObject.h"
#include "panels/media/ColorWell.h"
#include "panels/media/ImageWell.h"
#include "panels/media/MappedParameterLabel.h"
#include "render/TextureInfo.h"
#include "ui/ControllableControls.h"

namespace prasket {

namespace {

// Sliders move in whole steps; this many span an input's range.
constexpr int kSliderSteps = 1000;

QFont smallFont()
{
    QFont font;
    font.setPointSizeF(8.0);
    return font;
}

// Takes the control table's lock unless this thread holds it already.
class ControlTableLock {
public:
    // Remembers whether it took the lock, so that the destructor never releases one the caller
    // still relies on.
    explicit ControlTableLock(ControlManager& manager) : _manager(manager), _take(!manager.isLockedControlDefinitions())
    {
        if (_take) _manager.lockControlDefinitions();
    }
    ~ControlTableLock()
    {
        if (_take) _manager.unlockControlDefinitions();
    }
    // A copy would release the same lock a second time.
    ControlTableLock(const ControlTableLock&) = delete;
    ControlTableLock& operator=(const ControlTableLock&) = delete;

private:
    ControlManager& _manager;
    bool _take;
};

double component(const std::vector<double>& values, size_t index, double otherwise)
{
    // Lets inputs omit defaults or limits: with values {1, 0.5}, index 2 answers the fallback.
    return index < values.size() ? values[index] : otherwise;
}

}  // namespace

// Both stamps start at the present time, so table values set before the panel existed do not
// override the composition's defaults. The second stamp is copied from the first, which must
// therefore be declared earlier in the class.
ControlledUIObject::ControlledUIObject(QWidget* control, Type type, double minimum, double maximum)
    : _control(control),
      _controlType(type),
      _minimum(minimum),
      _maximum(maximum),
      _lastUpdateTime(controlClockSecondsNow()),
      _lastGUIUpdateTime(_lastUpdateTime)
{
}

void ControlledUIObject::setExternalControlKey(const std::string& key)
{
    _externalControlKey = key;
    // Resolved once here, so the frequent table lookups go by number instead of by string.
    _externalControlID = ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key);
}

CompositionParametersView::CompositionParametersView(const std::vector<IsfInput>& inputs, const Keys& ignoreKeys,
                                                     const Keys& buttonKeys, const Keys& sliderKeys, QWidget* parent)
    : QWidget(parent)
{
    _controlUpdate.reserve(2);
    int y = 0, widestLabel = 0, widestControl = 0, widestMapping = 0;
    for (size_t index = 0; index < inputs.size(); ++index) {
        const IsfInput& input = inputs[index];
        // Ignored inputs are recorded too, which keeps a row's tag valid as an index into
        // _inputKeys. With inputs A, B, C and B ignored, the rows carry tags 0 and 2, and
        // _inputKeys[2] is still C.
        _inputKeys.push_back(input.name);
        if (std::find(ignoreKeys.begin(), ignoreKeys.end(), input.name) != ignoreKeys.end()) continue;
        Row row;
        row.tag = int(index);
        row.type = input.type;
        int rowHeight = 25;
        const int labelY = y + 8;
        QWidget* control = createControl(input, row, labelY, rowHeight);
        // An input type without a control takes no row and no vertical space.
        if (!control) continue;
        auto* label = new QLabel(QString::fromStdString(input.label.empty() ? input.name : input.label), this);
        label->setFont(smallFont());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(0, labelY, 150, 14);
        // Shrinks the label to its text, at most 150, so that widestLabel measures real widths and
        // the column is no wider than needed.
        label->resize(std::min(150, label->sizeHint().width()), 14);
        _labels.push_back(label);
        widestLabel = std::max(widestLabel, label->width());
        widestControl = std::max(widestControl, control->width());
        row.control = control;
        _controls.push_back(control);
        const Keys& keys = row.button ? buttonKeys : sliderKeys;
        // Only sliders and buttons can be tied to a control key; number fields, colours and images
        // get no tag in the third column.
        if (row.slider || row.button) {
            const auto type = row.button ? ControlledUIObject::kButton : ControlledUIObject::kSlider;
            if (MappedParameterLabel* mapping = createMappingControl(QRect(0, labelY - 2, 150, 16), control, type, keys,
                                                                     input, row.minimum, row.maximum)) {
                widestMapping = std::max(widestMapping, mapping->width());
                _mappingControls.push_back(mapping);
            }
        }
        _rows.push_back(std::move(row));
        y += rowHeight;
    }
    // The placeholder joins _labels, so the sizing and placing below treat it like a row's name.
    if (_labels.empty()) {
        auto* label = new QLabel("No controls available", this);
        label->setFont(smallFont());
        label->setGeometry(0, y + 8, 150, 14);
        label->resize(std::min(150, label->sizeHint().width()), 14);
        _labels.push_back(label);
        widestLabel = std::max(widestLabel, label->width());
        y += 25;
    }
    // With label, control and mapping widths 60, 150 and 40, the width is 60 + 20 + 150 + 50 + 10
    // = 290. Two plain rows of 25 give a height of 50 + 20 = 70.
    _minSize = QSize(widestLabel + 10 + 10 + widestControl + (widestMapping > 0 ? widestMapping + 10 : 0) + 10, y + 20);
    setMinimumSize(_minSize);  // a box around the panel never squeezes it
    resize(_minSize);
    // Three columns: names right-aligned against the controls, then the mapping tags.
    for (QLabel* label : _labels)
        label->setGeometry(10, label->y() + 10, widestLabel, label->height());
    // Adds to the control's own x instead of replacing it, so small offsets such as a button's -2
    // survive. With labels 60 wide the column starts at 80.
    for (QWidget* control : _controls)
        control->move(widestLabel + 20 + control->x(), control->y() + 10);
    // For widths 60 and 150 the tags start at 240, which is 10 past the end of the control column
    // at 80 + 150 = 230.
    for (MappedParameterLabel* mapping : _mappingControls)
        mapping->move(widestLabel + widestControl + 30, mapping->y() + 10);
}

CompositionParametersView::~CompositionParametersView() = default;

// Creates the widget for one input, records it in the row and may enlarge rowHeight; null means
// the type has no control. The callbacks capture the tag and not the row, because the row is still
// the constructor's local variable and is later moved into _rows.
QWidget* CompositionParametersView::createControl(const IsfInput& input, Row& row, int labelY, int& rowHeight)
{
    const int tag = row.tag;
    switch (input.type) {
        case IsfInputType::Bool:
        case IsfInputType::Event: {
            auto* button = new ControllableButton(QString(), this);
            button->setGeometry(-2, labelY - 2, 20, 16);
            button->resize(button->sizeHint().width(), 16);
            button->setChecked(component(input.defaultValue, 0, 0.0) > 0.5);
            button->setAction(ActionObject<ControllableButton>::actionObject(
                [this, tag](ControllableButton*) { controlAction(tag); }));
            row.button = button;
            return button;
        }
        case IsfInputType::Float:
            // A slider needs both limits. A float lacking either falls through to the text field
            // below, which then accepts decimals because the type is not Long.
            if (!input.minValue.empty() && !input.maxValue.empty()) {
                auto* slider = new ControllableSlider(Qt::Horizontal, this);
                slider->setGeometry(0, labelY, 150, 15);
                slider->setRange(0, kSliderSteps);
                row.minimum = input.minValue[0];
                row.maximum = input.maxValue[0];
                const double span = row.maximum - row.minimum;
                const double value = component(input.defaultValue, 0, row.minimum);
                // Maps the default to a step: with a range of 0 to 2 and a default of 0.5, 0.5 / 2
                // * 1000 = 250. An empty range would divide by zero, so it gives step 0.
                slider->setValue(span != 0.0 ? int(std::lround((value - row.minimum) / span * kSliderSteps)) : 0);
                slider->setAction(ActionObject<ControllableSlider>::actionObject(
                    [this, tag](ControllableSlider*) { controlAction(tag); }));
                row.slider = slider;
                return slider;
            }
            [[fallthrough]];
        case IsfInputType::Long: {
            QLineEdit* field =
                createNumberField(input, 0, input.type == IsfInputType::Long, QRect(0, labelY - 3, 150, 19));
            // editingFinished comes on Return or when the field loses focus, so half-typed numbers
            // are not sent.
            connect(field, &QLineEdit::editingFinished, this, [this, tag] { controlAction(tag); });
            row.fields = {field};
            return field;
        }
        case IsfInputType::Point2D: {
            auto* pair = new QWidget(this);
            pair->setGeometry(0, labelY - 3, 150, 19);
            for (int axis = 0; axis < 2; ++axis) {
                QLineEdit* field = createNumberField(input, axis, false, QRect(axis * 76, 0, 74, 19));
                field->setParent(pair);
                field->setPlaceholderText(axis == 0 ? "x" : "y");
                connect(field, &QLineEdit::editingFinished, this, [this, tag] { controlAction(tag); });
                // The order x, then y matters: valueOfRow returns the components in the order of
                // this list.
                row.fields.push_back(field);
            }
            return pair;
        }
        case IsfInputType::Color: {
            auto* well = new ColorWell(this);
            well->setGeometry(0, labelY - 3, 50, 20);
            const auto& rgba = input.defaultValue;
            // Missing colour components count as 0, but a missing alpha counts as 1, so a default
            // of three numbers is opaque.
            well->setColor(QColor::fromRgbF(float(component(rgba, 0, 0.0)), float(component(rgba, 1, 0.0)),
                                            float(component(rgba, 2, 0.0)), float(component(rgba, 3, 1.0))));
            well->setAction([this, tag] { controlAction(tag); });
            return well;
        }
        case IsfInputType::Image: {
            auto* well = new ImageWell(this);
            well->setGeometry(0, labelY - 2, 70, 70);
            well->setAction([this, tag] { controlAction(tag); });
            // The well starts at y + 6 and is 70 high, so it ends exactly at y + 76, where the
            // next row begins.
            rowHeight = 76;
            return well;
        }
        default:
            // Sound reaches a composition from the DJ software, not from a panel.
            return nullptr;
    }
}

// Makes a field for one component of the input; index selects the axis of a point and is 0 for a
// single number. Limits the input does not give default to the range of int.
QLineEdit* CompositionParametersView::createNumberField(const IsfInput& input, int index, bool whole, QRect frame)
{
    auto* field = new QLineEdit(this);
    field->setGeometry(frame);
    field->setFont(smallFont());
    const double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    const double minimum = component(input.minValue, size_t(index), lowest);
    const double maximum = component(input.maxValue, size_t(index), highest);
    if (whole) {
        field->setValidator(new QIntValidator(int(minimum), int(maximum), field));
        field->setText(QString::number(std::lround(component(input.defaultValue, size_t(index), 0.0))));
    } else {
        auto* validator = new QDoubleValidator(minimum, maximum, 6, field);
        validator->setNotation(QDoubleValidator::StandardNotation);
        // The C locale makes the decimal sign a point whatever the user's system uses.
        // QString::number writes the text that way and valueOfRow parses it that way, so the three
        // must agree.
        validator->setLocale(QLocale::c());
        field->setValidator(validator);
        field->setText(QString::number(component(input.defaultValue, size_t(index), 0.0)));
    }
    return field;
}

// Ties a control to the next free key of its kind. Sliders and buttons are counted apart, in the
// order of the inputs: the third slider finds the counter at 2, takes keys[2], is titled "Slider
// 3" and leaves the counter at 3. Keys are thus given by position, and reordering the inputs
// changes which key drives which input.
MappedParameterLabel* CompositionParametersView::createMappingControl(QRect frame, QWidget* control,
                                                                      ControlledUIObject::Type type, const Keys& keys,
                                                                      const IsfInput& input, double minimum,
                                                                      double maximum)
{
    unsigned& counter = type == ControlledUIObject::kSlider ? _numMappedSliders : _numMappedButtons;
    // Past the 32nd of a kind the control still drives its input, without a parameter control.
    if (counter >= keys.size()) return nullptr;
    const std::string& key = keys[counter];
    const QString title = QString(type == ControlledUIObject::kSlider ? "Slider %1" : "Button %1").arg(counter + 1);
    ++counter;
    if (auto* slider = dynamic_cast<ControllableSlider*>(control)) slider->setControlKey(key);
    if (auto* button = dynamic_cast<ControllableButton*>(control)) button->setControlKey(key);
    auto* label = new MappedParameterLabel(frame, this);
    label->setTitle(title);
    label->setControlKey(key);
    // Must follow setTitle, since the constructor uses the resulting width to size the mapping
    // column.
    label->sizeToFit();
    ControlledUIObject object(control, type, minimum, maximum);
    // The object joins both names: the input's name for the renderer and the key for the control
    // table.
    object.setRendererKey(input.name);
    object.setExternalControlKey(key);
    _controlledObjects.push_back(std::move(object));
    return label;
}

void CompositionParametersView::lock()
{
    // The flag is set after the mutex is taken and cleared before it is released, so it changes
    // only while the mutex is held. The update methods test it to refuse work outside lock and
    // unlock.
    _lock.lock();
    _isLocked = true;
}

void CompositionParametersView::unlock()
{
    _isLocked = false;
    _lock.unlock();
}

QWidget* CompositionParametersView::controlForInput(const std::string& key) const
{
    // Ignored inputs and those without a control have no row and answer null.
    for (const Row& row : _rows)
        if (_inputKeys[size_t(row.tag)] == key) return row.control;
    return nullptr;
}

// Reads the widget as the renderer expects it: one number for a button, slider or single field,
// two for a point, four for a colour. A slider is scaled back to its range, so 0.25 on a range of
// 0 to 2 gives 0.5.
std::optional<CompositionParametersView::Value> CompositionParametersView::valueOfRow(const Row& row) const
{
    if (row.button) return Value{row.button->isChecked() ? 1.0 : 0.0};
    if (row.slider) return Value{row.minimum + row.slider->normalisedValue() * (row.maximum - row.minimum)};
    if (auto* well = dynamic_cast<ColorWell*>(row.control)) {
        const QColor color = well->color();
        return Value{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    }
    Value value;
    for (QLineEdit* field : row.fields) {
        bool ok = false;
        const double number = QLocale::c().toDouble(field->text(), &ok);
        // One unreadable or out-of-range field voids the whole value, so a point is never sent
        // with just one good axis.
        if (!ok || !field->hasAcceptableInput()) return std::nullopt;
        value.push_back(number);
    }
    return value;
}

void CompositionParametersView::controlAction(int tag)
{
    if (tag < 0 || size_t(tag) >= _inputKeys.size()) return;
    const Row* row = nullptr;
    for (const Row& candidate : _rows)
        if (candidate.tag == tag) row = &candidate;
    if (!row) return;
    const std::string& key = _inputKeys[size_t(tag)];
    // Pictures have a queue of their own, because controlUpdate must turn them into textures
    // first.
    if (auto* well = dynamic_cast<ImageWell*>(row->control)) {
        // Converted here, so that the render thread only uploads.
        const QImage rgba = well->image().convertToFormat(QImage::Format_RGBA8888);
        // Taken after the conversion, so a large picture does not hold up whoever waits for the
        // lock.
        std::lock_guard guard(_lock);
        for (auto& [pendingKey, pendingImage] : _imageUpdate)
            if (pendingKey == key) {
                // Replaces a picture that was not yet applied, so just the latest one is uploaded.
                pendingImage = rgba;
                return;
            }
        _imageUpdate.emplace_back(key, rgba);
        return;
    }
    // Widgets are read before locking; the lock covers the queue alone.
    const std::optional<Value> value = valueOfRow(*row);
    if (!value) return;
    std::lock_guard guard(_lock);
    // A later edit of the same input replaces one the composition has not taken yet.
    for (auto& [pendingKey, pendingValue] : _controlUpdate)
        if (pendingKey == key) {
            pendingValue = *value;
            return;
        }
    _controlUpdate.emplace_back(key, *value);
}

std::vector<std::pair<std::string, CompositionParametersView::Value>> CompositionParametersView::pendingUpdates()
{
    std::lock_guard guard(_lock);
    return _controlUpdate;
}

// Sends the queued values and pictures to the renderer. Needs the panel locked and a current GL
// context, as it deletes and creates textures. The queues stay filled until finishUpdate.
void CompositionParametersView::controlUpdate(IsfRenderer* renderer)
{
    if (!_isLocked || !renderer) return;
    for (const auto& [key, value] : _controlUpdate)
        renderer->setInputValue(key, value);
    for (const auto& [key, image] : _imageUpdate) {
        auto texture = std::find_if(_imageTextures.begin(), _imageTextures.end(),
                                    [&](const auto& entry) { return entry.first == key; });
        // A new entry starts with texture 0, so the deletion below is skipped for an input's first
        // picture; later pictures replace the input's former texture.
        if (texture == _imageTextures.end()) texture = _imageTextures.insert(texture, {key, 0u});
        if (texture->second) glDeleteTextures(1, &texture->second);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA8888 rows are whole words
        texture->second =
            NewRectangleTexture(image.width(), image.height(), GL_RGBA8, image.constBits(), GL_RGBA, GL_UNSIGNED_BYTE);
        // The picture's first row is its top: upside down for GL.
        renderer->setInputImage(key,
                                IsfImage{texture->second, Size{double(image.width()), double(image.height())}, true});
    }
}

// Belongs inside the same lock as controlUpdate: if the lock were released in between, an edit
// queued there would be cleared without reaching the renderer.
void CompositionParametersView::finishUpdate()
{
    if (!_isLocked) return;
    _controlUpdate.clear();
    _imageUpdate.clear();
}

// Hands the texture ids to the caller, who then has to delete them with a GL context current. The
// list is emptied so that no id is deleted twice.
std::vector<unsigned> CompositionParametersView::takeTextures()
{
    std::lock_guard guard(_lock);
    std::vector<unsigned> textures;
    for (const auto& [key, texture] : _imageTextures)
        textures.push_back(texture);
    _imageTextures.clear();
    return textures;
}

void CompositionParametersView::updateControlDefinitions(ControlManager* controlManager, IsfRenderer* renderer)
{
    if (!_isLocked || !hasMappedControls() || !controlManager || !renderer) return;
    ControlTableLock tableLock(*controlManager);
    for (ControlledUIObject& object : _controlledObjects) {
        const ControlDefinition* definition = controlManager->controlDefinition(object.externalControlID());
        // Skips controls that did not change since this object last passed one on.
        if (!definition || definition->_updateFlag <= object.lastUpdateTime()) continue;
        if (object.controlType() == ControlledUIObject::kSlider)
            renderer->setInputValue(object.rendererKey(), object.valueForNormalised(definition->_doubleValue));
        else
            renderer->setInputValue(object.rendererKey(), definition->_boolValue ? 1.0 : 0.0);
        // Stores the change's own stamp instead of the present time, so a change stamped between
        // the two is not missed.
        object.setLastUpdateTime(definition->_updateFlag);
    }
}

// Brings the widgets up to date with the table. It keeps a stamp separate from the renderer's, so
// each side sees a change even when the other has already handled it. It touches widgets and
// therefore belongs on the GUI thread.
void CompositionParametersView::updateGUIToControlDefinitions(ControlManager* controlManager)
{
    if (!_isLocked || !hasMappedControls() || !controlManager) return;
    ControlTableLock tableLock(*controlManager);
    for (ControlledUIObject& object : _controlledObjects) {
        const ControlDefinition* definition = controlManager->controlDefinition(object.externalControlID());
        if (!definition || definition->_updateFlag <= object.lastGUIUpdateTime()) continue;
        // Setting a value sends no action: the composition already has it from the frame.
        if (auto* slider = dynamic_cast<ControllableSlider*>(object.control()))
            slider->setValue(int(std::lround(definition->_doubleValue * kSliderSteps)));
        else if (auto* button = dynamic_cast<ControllableButton*>(object.control()))
            button->setChecked(definition->_boolValue);
        object.setLastGUIUpdateTime(definition->_updateFlag);
    }
}

// Goes the other way and compares no stamps: the present state of the mapped sliders and buttons
// overwrites their table entries. Sliders write their normalised position, not the value scaled to
// the input's range.
void CompositionParametersView::updateControlDefinitionsToComposition(ControlManager* controlManager)
{
    if (!_isLocked || !hasMappedControls() || !controlManager) return;
    ControlTableLock tableLock(*controlManager);
    for (const ControlledUIObject& object : _controlledObjects) {
        ControlDefinition* definition = controlManager->controlDefinition(object.externalControlID());
        // A key unknown to the table has no definition and is passed over.
        if (!definition) continue;
        if (auto* slider = dynamic_cast<ControllableSlider*>(object.control()))
            setControlDefinitionValue(definition, slider->normalisedValue());
        else if (auto* button = dynamic_cast<ControllableButton*>(object.control()))
            setControlDefinitionOn(definition, button->isChecked());
    }
}

}  // namespace prasket
