// What the row editor of the FX sequencer and the binding editor of the mixer FX share: the
// effect and blend-mode choosers, the value-curve editors that follow the chosen effect, the
// length groups, the context-menu click and the attached pop-up they open.
//
// Main thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QMouseEvent;
class QWidget;

namespace prasket {

class AttachedPopUpWindow;
class MappingCurveEditor;
class NSCustomPopUpButton;
class RoundedButtonGroup;

namespace editor_popups {

// Every registered effect by tag, titled by the registry.
void addEffectItems(NSCustomPopUpButton& popUp);
// The 22 blend modes by number.
void addBlendModeItems(NSCustomPopUpButton& popUp);
// The buttons "1", "2", "4", "8", "16".
void addLengthButtons(RoundedButtonGroup& group);
// The value 1 and value 2 editors are enabled exactly when the effect `tag` uses that value
// (nothing without the default effect store).
void updateParameterEnabledStates(int tag, MappingCurveEditor* const editors[2]);
// Each value editor is told the effect and its parameter code, and titled by the effect's
// human-readable parameter title, or "P 1" / "P 2".
void updateParameterTitles(int tag, MappingCurveEditor* const editors[2]);
// A right click, or a left click with Meta (the Control key of the original keyboard).
bool isMenuClick(const QMouseEvent& event);
// Shows `content` in a pop-up attached to the centre of `anchor`; `resign` hears a close by
// a click outside it.
AttachedPopUpWindow* showAttached(QWidget* content, QWidget* anchor, std::function<void(unsigned long)> resign);
// Closes and releases the pop-up, when there is one, without telling its owner.
bool dismiss(QPointer<AttachedPopUpWindow>& window);

}  // namespace editor_popups

// The open and closed states of an editor's attached pop-up: a click on the editor's button
// opens it or, when it is open, closes it; a click outside closes it, and that same click
// reaching the button (time stamps not later than the close) does not open it again.
class AttachedEditorPopUp {
public:
    bool isEditing() const { return _editing; }
    AttachedPopUpWindow* window() const { return _window; }
    // Shows `content` attached to `anchor`; `resign` hears a close by a click outside.
    void show(QWidget* content, QWidget* anchor, std::function<void(unsigned long)> resign);
    // Closes the window, when there is one (answered), remembering the closing event's time.
    bool close(unsigned long eventTime);
    // A click at `eventTime` on the button: `close` and then, unless it was open, `open`.
    // Nothing (false) for the click that closed the pop-up.
    bool click(unsigned long eventTime, const std::function<void(unsigned long)>& close,
               const std::function<void()>& open);
    // The window closed by a click outside: false when no window was open.
    bool resign(unsigned long eventTime, const std::function<void(unsigned long)>& close);
    unsigned long closeTime() const { return _popUpCloseTime; }

private:
    QPointer<AttachedPopUpWindow> _window;
    bool _editing = false;
    unsigned long _popUpCloseTime = 0;
};

namespace editor_popups {
// A press on an editor's button: the context menu for a menu click, else a left click.
void pressOnEditorButton(QMouseEvent& event, const std::function<std::unique_ptr<QMenu>()>& menu,
                         const std::function<void(unsigned long)>& click);
}  // namespace editor_popups

// The selected button of a length group for a stored length: 1 → 0, 2 → 1, 3-4 → 2, 5-8 → 3,
// 9-16 → 4, anything longer → 2 ("4").
uint32_t beatGroupIndexForLength(int64_t length);
// The length of button 0..4 of a length group: 1, 2, 4, 8, 16; 0 for any other index.
uint32_t beatLengthForGroupIndex(uint32_t index);

}  // namespace prasket
