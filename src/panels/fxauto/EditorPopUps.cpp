/*
 * Fills the effect, blend mode and length choosers, keeps the two value editors in step with the
 * chosen effect, and runs the attached pop-up of an editor button. The helpers keep no state;
 * AttachedEditorPopUp holds the window, the editing flag and the last close time. A button press
 * goes through pressOnEditorButton() to click(), which compares its time with that close time,
 * while a press outside the pop-up arrives at resign().
 */
#include "panels/fxauto/EditorPopUps.h"

#include <QMenu>
#include <QMouseEvent>

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "effects/FXVariableManager.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "ui/ColorManager.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedButtonGroup.h"

namespace prasket {

// Lengths between two buttons go to the next larger one, so 3 selects "4". Zero and negative
// lengths select "1".
uint32_t beatGroupIndexForLength(int64_t length)
{
    if (length < 2) return 0;
    if (length < 3) return 1;
    if (length < 5) return 2;
    if (length < 9) return 3;
    if (length < 17) return 4;
    return 2;
}

uint32_t beatLengthForGroupIndex(uint32_t index)
{
    return index <= 4 ? 1u << index : 0;
}

namespace editor_popups {

namespace {

constexpr uint32_t kBlendModes = 22;
constexpr int kParameterCodes[2] = {kParameterCode1, kParameterCode2};
constexpr const char* kParameterFallbacks[2] = {"P 1", "P 2"};

}  // namespace

void addEffectItems(NSCustomPopUpButton& popUp)
{
    const EffectUtils& effects = EffectUtils::sharedEffectUtils();
    // Tags without a title are skipped, so an item's position can differ from its tag. The tag
    // stored with the item is what identifies the effect.
    for (uint32_t tag = 0; tag <= effects.getMaxTag(); ++tag)
        if (const auto title = effects.getTitleForTag(tag)) popUp.addItem(QString::fromStdString(*title), int32_t(tag));
}

void addBlendModeItems(NSCustomPopUpButton& popUp)
{
    for (uint32_t mode = 0; mode < kBlendModes; ++mode)
        popUp.addItem(QString::fromLatin1(stringForBlendMode(mode)), int32_t(mode));
}

void addLengthButtons(RoundedButtonGroup& group)
{
    // The order matters: button i stands for the length 1 << i in beatLengthForGroupIndex().
    for (const char* title : {"1", "2", "4", "8", "16"})
        group.addButton(QString::fromLatin1(title));
    group.setToolTip(QStringLiteral("Length (beats)"));
}

void updateParameterEnabledStates(int tag, MappingCurveEditor* const editors[2])
{
    const FXVariableManager* variables = FXVariableManager::defaultManager();
    if (!variables) return;
    for (uint32_t i = 0; i < 2; ++i)
        if (editors[i]) editors[i]->setEnabled(variables->getFXValueEnabled(uint32_t(tag), i));
}

void updateParameterTitles(int tag, MappingCurveEditor* const editors[2])
{
    const PluginClass* unitClass = EffectUtils::sharedEffectUtils().classForTag(uint32_t(tag));
    // The flag alone is not enough, as the title function itself may be empty.
    const bool readable =
        unitClass && unitClass->conformsToHumanReadableValuePlugin && unitClass->humanReadableTitleFor;
    for (int i = 0; i < 2; ++i) {
        if (!editors[i]) continue;
        editors[i]->setFXTag(tag, kParameterCodes[i]);
        const auto title =
            readable ? unitClass->humanReadableTitleFor(kParameterCodes[i], PluginObject()) : std::nullopt;
        editors[i]->setTitle(title ? QString::fromStdString(*title) : QString::fromLatin1(kParameterFallbacks[i]));
    }
}

bool isMenuClick(const QMouseEvent& event)
{
    // On macOS Qt reports the Control key as Meta, which makes this the usual Control-click there.
    return event.button() == Qt::RightButton ||
           (event.button() == Qt::LeftButton && (event.modifiers() & Qt::MetaModifier));
}

AttachedPopUpWindow* showAttached(QWidget* content, QWidget* anchor, std::function<void(unsigned long)> resign)
{
    AttachedPopUpWindow::Look look;
    look.background = ColorManager::getColor(0);
    auto* window = new AttachedPopUpWindow(content, anchor, anchor->rect().center(), look);
    // Set before show(), so that no close can go unheard.
    window->setResignAction(std::move(resign));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

bool dismiss(QPointer<AttachedPopUpWindow>& window)
{
    AttachedPopUpWindow* open = window;
    // Cleared first, so that a nested call during the close finds no window.
    window = nullptr;
    if (!open) return false;
    open->dismiss();
    // This can run inside the window's own press and close handlers, by way of the resign action.
    // Deleting it at once would destroy an object whose methods are still running.
    open->deleteLater();
    return true;
}

void pressOnEditorButton(QMouseEvent& event, const std::function<std::unique_ptr<QMenu>()>& menu,
                         const std::function<void(unsigned long)>& click)
{
    if (isMenuClick(event)) {
        // An empty result from `menu` shows nothing, and the press still does not count as a
        // click.
        if (std::unique_ptr<QMenu> shown = menu()) shown->exec(event.globalPosition().toPoint());
        return;
    }
    if (event.button() == Qt::LeftButton) click(event.timestamp());
}

}  // namespace editor_popups

void AttachedEditorPopUp::show(QWidget* content, QWidget* anchor, std::function<void(unsigned long)> resign)
{
    // Overwrites the pointer without closing an earlier window, so that one has to be closed
    // first.
    _window = editor_popups::showAttached(content, anchor, std::move(resign));
}

bool AttachedEditorPopUp::close(unsigned long eventTime)
{
    // The time is kept even when no window was open.
    _popUpCloseTime = eventTime;
    return editor_popups::dismiss(_window);
}

bool AttachedEditorPopUp::click(unsigned long eventTime, const std::function<void(unsigned long)>& close,
                                const std::function<void()>& open)
{
    // If a press at time 5000 closed the pop-up, the same press reaching the button is ignored,
    // while one at 5200 counts. A click with time 0 is never held back.
    if (eventTime != 0 && eventTime <= _popUpCloseTime) return false;
    // Passes on the old close time, so that a callback handing it to close() leaves it unchanged.
    close(_popUpCloseTime);
    if (_editing) {
        _editing = false;
    } else {
        open();
        _editing = true;
    }
    return true;
}

bool AttachedEditorPopUp::resign(unsigned long eventTime, const std::function<void(unsigned long)>& close)
{
    // After a dismissal the pointer is empty, and a late report changes nothing.
    if (!_window) return false;
    close(eventTime);
    _editing = false;
    return true;
}

}  // namespace prasket
