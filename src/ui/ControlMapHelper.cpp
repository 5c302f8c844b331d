/*
 * Binds widgets to controls and lets a click or key press on them start learning. Setting a
 * helper's parent puts it in the registry, which at once hands it its mapped state and the current
 * mapping-mode flag; later registry updates push the same values again, and the helper's setters
 * repaint the parent when something changed. Presses travel the other way, from the widget into
 * mouseDown, which takes the mouse and calls the shared learn action; mouseUp lets go again. The
 * registry may be absent, so code that only looks something up reads its pointer without creating
 * it.
 */
#include "ui/ControlMapHelper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "control/MapControlMapping.h"

namespace prasket {

namespace {

ControlMapHelper::LearnAction& learnAction()
{
    static ControlMapHelper::LearnAction action;
    return action;
}

std::unique_ptr<ControlMapHelperManager>& sharedRegistry()
{
    static std::unique_ptr<ControlMapHelperManager> shared;
    return shared;
}

}  // namespace

const QColor ControlMapHelper::kUnmappedColor = QColor::fromRgbF(1.0, 0.0, 0.0, 0.35);
const QColor ControlMapHelper::kMappedColor = QColor::fromRgbF(0.0, 1.0, 0.0, 0.35);

void ControlMapHelper::setLearnAction(LearnAction action)
{
    learnAction() = std::move(action);
}

ControlMapHelper::ControlMapHelper() = default;

ControlMapHelper::~ControlMapHelper()
{
    if (_parent) ControlMapHelperManager::deregisterHelper(this);
}

void ControlMapHelper::setControlKey(const std::string& key)
{
    // Registration computes the mapped state from the key, so the key belongs before the parent; a
    // key changed later shows its state only after the next registry update.
    _controlKey = key;
    _controlEnum = ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key);
}

void ControlMapHelper::setParent(QWidget* parent)
{
    // addHelper does not look for duplicates, so this return and the removal below keep a helper
    // in the list once. A new parent moves the helper to the end of the list, which matters when
    // several share a key.
    if (parent == _parent) return;
    ControlMapHelperManager::deregisterHelper(this);
    _parent = parent;
    if (_parent) ControlMapHelperManager::registerHelper(this);
}

template <class Write>
void ControlMapHelper::writeControl(Write write)
{
    ControlDefinition* record = controlDefinitionAt(_controlEnum);
    if (!record) return;
    ControlManager* manager = sharedRegistry() ? sharedRegistry()->controlManager() : nullptr;
    // The lock is taken only when it is not held already, so a sync made inside a locked section
    // leaves that section's lock in place. Without a registry or control manager the write goes
    // ahead unlocked.
    const bool takeLock = manager && !manager->isLockedControlDefinitions();
    if (takeLock) manager->lockControlDefinitions();
    write(record);
    if (takeLock) manager->unlockControlDefinitions();
}

void ControlMapHelper::syncWithDouble(double value)
{
    writeControl([value](ControlDefinition* record) { setControlDefinitionValue(record, value); });
}

void ControlMapHelper::syncWithBoolean(bool on)
{
    writeControl([on](ControlDefinition* record) { setControlDefinitionOn(record, on); });
}

bool ControlMapHelper::mouseDown(const QMouseEvent& event, const QPointF& pointInWindow)
{
    if (!isControllable()) return _mouseFocus;
    const bool qualifies = _showControlState || event.modifiers().testFlag(Qt::AltModifier);
    if (!qualifies) return _mouseFocus;
    if (_frame.contains(pointInWindow)) {
        takeMouseFocus();
        return true;
    }
    if (_useParent && _parent) {
        // The scene position of a widget's mouse event is relative to its window, so this test
        // does not depend on which coordinates the caller used for pointInWindow.
        const QPointF inParent = _parent->mapFrom(_parent->window(), event.scenePosition());
        if (QRectF(_parent->rect()).contains(inParent)) {
            takeMouseFocus();
            return true;
        }
    }
    return _mouseFocus;
}

void ControlMapHelper::takeMouseFocus()
{
    // Focus is set first, so the action already sees mouseDragged() as true. With no action set
    // the click is still kept from the widget.
    _mouseFocus = true;
    if (learnAction()) learnAction()(*this);
}

bool ControlMapHelper::mouseUp()
{
    if (!_mouseFocus) return false;
    _mouseFocus = false;
    return true;
}

void ControlMapHelper::drawControlState(QPainter& painter, const QWidget* view) const
{
    if (!_showControlState || !isControllable()) return;
    // In device coordinates the visual bottom is always the larger y, so one drawing serves
    // flipped and unflipped views alike.
    const QRectF rect = view ? QRectF(view->rect()) : _frame;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (_controlState == 0) {
        painter.fillRect(rect, kUnmappedColor);
    } else if (!_canMapOutput) {
        painter.fillRect(rect, kMappedColor);
    } else {
        const double x = rect.x(), w = rect.width();
        // The two shapes share the corner's diagonal without overlapping, because translucent
        // fills would blend twice there. A 100 by 50 rectangle at the origin gives cornerTop 38:
        // the input area runs through (100, 38) and (88, 50), and the output triangle is (100,
        // 38), (100, 50), (88, 50).
        const double bottom = rect.y() + rect.height(), top = rect.y();
        const double cornerTop = bottom - kOutputCornerSize;
        QPainterPath input;
        input.addPolygon(
            QPolygonF({{x, bottom}, {x, top}, {x + w, top}, {x + w, cornerTop}, {x + w - kOutputCornerSize, bottom}}));
        input.closeSubpath();
        QPainterPath output;
        output.addPolygon(QPolygonF({{x + w, cornerTop}, {x + w, bottom}, {x + w - kOutputCornerSize, bottom}}));
        output.closeSubpath();
        painter.fillPath(input, (_controlState & kHasInputMapping) ? kMappedColor : kUnmappedColor);
        painter.fillPath(output, (_controlState & kHasOutputMapping) ? kMappedColor : kUnmappedColor);
    }
    painter.restore();
}

void ControlMapHelper::redrawParent() const
{
    if (_parent) _parent->update();
}

void ControlMapHelper::setShowControlState(bool show)
{
    if (show == _showControlState) return;
    _showControlState = show;
    if (isControllable()) redrawParent();
}

void ControlMapHelper::setControlState(int32_t state)
{
    if (state == _controlState) return;
    _controlState = state;
    redrawParent();
}

void ControlMapHelper::setCanMapOutput(bool canMapOutput)
{
    if (canMapOutput == _canMapOutput) return;
    _canMapOutput = canMapOutput;
    redrawParent();
}

void ControlMapHelper::setDefaultAdvancedControlTypeForMIDINoteType(std::optional<uint32_t> mode)
{
    _defaultAdvancedControlTypeForMIDINoteType = mode;
}

void ControlMapHelper::setDefaultAdvancedControlTypeForMIDICCType(std::optional<uint32_t> mode)
{
    _defaultAdvancedControlTypeForMIDICCType = mode;
}

std::optional<uint32_t> ControlMapHelper::advancedControlTypeForBasicMIDIType(uint32_t basicMIDIType) const
{
    return basicMIDIType == 0 ? _defaultAdvancedControlTypeForMIDINoteType : _defaultAdvancedControlTypeForMIDICCType;
}

ControlMapHelperManager& ControlMapHelperManager::sharedControlMapHelperManager()
{
    auto& shared = sharedRegistry();
    if (!shared) shared = std::make_unique<ControlMapHelperManager>();
    return *shared;
}

void ControlMapHelperManager::cleanUpSharedControlMapHelperManager()
{
    // Helpers that still have a parent are dropped from the list; a registry created later starts
    // empty and learns of them only when they register again.
    sharedRegistry().reset();
}

void ControlMapHelperManager::registerHelper(ControlMapHelper* helper)
{
    sharedControlMapHelperManager().addHelper(helper);
}

void ControlMapHelperManager::deregisterHelper(ControlMapHelper* helper)
{
    // Reads the pointer directly, so a helper destroyed after clean-up does not bring a new
    // registry to life.
    if (helper && sharedRegistry()) sharedRegistry()->removeHelper(helper);
}

void ControlMapHelperManager::setControlMappingEnabled(bool enabled)
{
    ControlMapHelperManager& shared = sharedControlMapHelperManager();
    // States come first so that the overlays appear with current colours.
    shared.internalUpdateMappedStates();
    shared.internalSetControlMappingEnabled(enabled);
}

bool ControlMapHelperManager::learnKeyPressed(const QKeyEvent& event, QPoint pointer)
{
    // Enter on the keypad arrives with KeypadModifier set, which must not count as a held
    // modifier.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) || held != Qt::NoModifier) return false;
    const ControlMapHelperManager* shared = sharedRegistry().get();
    if (!shared || !shared->showControlState()) return false;
    // The widget that owns a learnable helper, from the one under the pointer outwards.
    QWidget* target = nullptr;
    // Walks up from the innermost widget, so with nested mappable widgets the inner one wins.
    for (QWidget* widget = QApplication::widgetAt(pointer); widget && !target; widget = widget->parentWidget())
        if (std::any_of(shared->_helpers.begin(), shared->_helpers.end(), [&](const ControlMapHelper* helper) {
                return helper->parent() == widget && helper->isControllable();
            }))
            target = widget;
    if (!target) return false;
    // The key stands for a click there, which in mapping mode the widget hands to its helper.
    const QPointF local = target->mapFromGlobal(QPointF(pointer));
    const QPointF inWindow = target->mapTo(target->window(), local);
    // The press lets the helper take the mouse and the release makes it let go; a press alone
    // would leave the helper holding it. sendEvent delivers each event before it returns.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, local, inWindow, QPointF(pointer), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &click);
    }
    return true;
}

void ControlMapHelperManager::updateMappedStates()
{
    sharedControlMapHelperManager().internalUpdateMappedStates();
}

ControlMapHelperManager::~ControlMapHelperManager()
{
    setControlManager(nullptr);
    // Helpers that outlive the registry must not reach back into it.
    while (!_helpers.empty())
        removeHelper(_helpers.front());
}

void ControlMapHelperManager::setControlManager(ControlManager* controlManager)
{
    if (controlManager == _controlManager) return;
    // The lambda below captures this registry, so the old manager must lose it before the pointer
    // moves on. The destructor relies on this too, which means a manager still set at that point
    // must be alive.
    if (_controlManager) _controlManager->setWidgetDefaultModeProvider({});
    _controlManager = controlManager;
    if (_controlManager) {
        _controlManager->setWidgetDefaultModeProvider([this](uint32_t basicMIDIType, const std::string& key) {
            return advancedControlTypeForBasicMIDIType(basicMIDIType, key);
        });
    }
}

int32_t ControlMapHelperManager::controlStateForControlKey(const std::string& key) const
{
    if (!_controlManager) return 0;
    int32_t state = 0;
    // The mapping is read only between lock and unlock. A key mapped both ways yields 1 | 2 = 3,
    // and no current mapping yields 0.
    _controlManager->lockObject();
    if (const auto mapping = _controlManager->currentControlMapping()) {
        if (!mapping->mappingsForKey(key).empty()) state |= ControlMapHelper::kHasInputMapping;
        if (!mapping->outputMappingsForKey(key).empty()) state |= ControlMapHelper::kHasOutputMapping;
    }
    _controlManager->unlockObject();
    return state;
}

void ControlMapHelperManager::updateMappedStateForHelper(ControlMapHelper* helper)
{
    if (!helper) return;
    // The object lock is released again when the state lookup returns, so the definition lock
    // below is not nested in it. The bool carries the result out, so the setter runs after
    // unlocking.
    helper->setControlState(controlStateForControlKey(helper->controlKey()));
    bool canMapOutput = false;
    if (_controlManager) {
        _controlManager->lockControlDefinitions();
        const ControlDefinition* record = _controlManager->controlDefinition(helper->controlEnum());
        canMapOutput = record && record->_type > ControlTypeSignal;
        _controlManager->unlockControlDefinitions();
    }
    helper->setCanMapOutput(canMapOutput);
}

void ControlMapHelperManager::addHelper(ControlMapHelper* helper)
{
    if (!helper) return;
    _helpers.push_back(helper);
    updateMappedStateForHelper(helper);
    // A widget created while mapping mode is on shows its overlay straight away.
    helper->setShowControlState(_showControlState);
}

void ControlMapHelperManager::removeHelper(ControlMapHelper* helper)
{
    // A helper that is not listed is ignored, which setParent relies on when the first parent is
    // set. Erasing keeps the others in order.
    const auto found = std::find(_helpers.begin(), _helpers.end(), helper);
    if (found != _helpers.end()) _helpers.erase(found);
}

void ControlMapHelperManager::internalSetControlMappingEnabled(bool enabled)
{
    _showControlState = enabled;
    for (ControlMapHelper* helper : _helpers)
        helper->setShowControlState(enabled);
}

void ControlMapHelperManager::internalUpdateMappedStates()
{
    for (ControlMapHelper* helper : _helpers)
        updateMappedStateForHelper(helper);
}

std::optional<uint32_t> ControlMapHelperManager::advancedControlTypeForBasicMIDIType(uint32_t basicMIDIType,
                                                                                     const std::string& key) const
{
    std::optional<uint32_t> result;
    for (const ControlMapHelper* helper : _helpers) {
        if (helper->controlKey() != key) continue;
        // A later helper overrides an earlier one only if it declares a mode: with 3 from the
        // first and none from the second, the result is 3.
        if (const auto mode = helper->advancedControlTypeForBasicMIDIType(basicMIDIType)) result = mode;
    }
    return result;
}

}  // namespace prasket
