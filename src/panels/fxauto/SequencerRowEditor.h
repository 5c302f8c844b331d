// SequencerRowEditor: the small row editor at the start of each FX sequencer row. It shows the
// row's title; a click opens a pop-up attached to it in which the user renames the row and
// chooses its step-group length, effect and blend mode, and draws its mix curve and two value
// curves; a second click, or a click anywhere outside the pop-up, closes it (that click does
// not reopen it). Its context menu (right click, or Meta-click) copies the row's binding to the
// clipboard (type "MappingEffectDataPBType") and pastes one, so bindings move between rows.
//
// The editor works on the sequencer's own row record, whose address the panel gives it, and
// makes every change holding the sequencer lock the panel hands on; it tells the panel
// (its action) after the length changed and after a paste, with the lock released, since the
// panel reloads under that lock.
//
// Main thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "fxauto/FXSequenceData.h"
#include "fxauto/LockPlus.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "ui/MappingFaces.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"

class QMenu;

namespace prasket {

class SequencerRowEditor : public MiniFX {
public:
    using Action = std::function<void(SequencerRowEditor*)>;
    static constexpr const char* kPasteboardType = "MappingEffectDataPBType";

    explicit SequencerRowEditor(const QRect& frame, QWidget* parent = nullptr);
    ~SequencerRowEditor() override;

    void setActionObject(Action action) { _actionObject = std::move(action); }
    void setSequencerLock(LockPlus* lock) { _fxSeqLock = lock; }
    // Points the editor at a row binding (not owned), or at none.
    void setMappingEffectData(MappingEffectData* row);
    MappingEffectData* mappingEffectData() const { return _mappingEffectData; }
    bool hasActiveMapping() const { return _hasActiveMapping; }
    void setHasActiveMapping(bool active);
    void updateActiveMappingState();

    QString title() const override;
    bool isEditing() const override { return _popUp.isEditing(); }

    void openPopup();
    // Closes the pop-up; `eventTime` is the time stamp of the event that closed it.
    void closePopup(unsigned long eventTime = 0);
    // The pop-up's controls while it is open (null otherwise).
    RoundedBox* box() const { return _box; }
    NSCustomPopUpButton* fxSelect() const { return _fxSelect; }
    NSCustomPopUpButton* blendSelect() const { return _blendSelect; }
    RoundedButtonGroup* beatButtonGroup() const { return _beatButtonGroup; }
    MappingCurveEditor* mixMappingGraph() const { return _mixMappingGraph; }
    MappingCurveEditor* parameterMappingGraph(int index) const { return _parameterMappingGraph[index & 1]; }
    AttachedPopUpWindow* popupWindow() const { return _popUp.window(); }

    // A pop-up control changed: writes it into the row binding.
    void onControlUpdate(QObject* sender);
    std::unique_ptr<QMenu> menuForEvent();
    void onCopy();
    void onPaste();
    // The click on the editor: opens or closes the pop-up, unless it is the click that closed it.
    void clickAt(unsigned long eventTime);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void doAction();
    void updateMappingGraphEnabledStates();
    void updateMappingGraphTitles();
    int selectedEffectTag() const;

    MappingEffectData* _mappingEffectData = nullptr;
    bool _hasActiveMapping = false;
    AttachedEditorPopUp _popUp;
    QPointer<RoundedBox> _box;
    QPointer<NSCustomPopUpButton> _fxSelect;
    QPointer<NSCustomPopUpButton> _blendSelect;
    QPointer<RoundedButtonGroup> _beatButtonGroup;
    QPointer<MappingCurveEditor> _mixMappingGraph;
    QPointer<MappingCurveEditor> _parameterMappingGraph[2];
    LockPlus* _fxSeqLock = nullptr;
    Action _actionObject;
};

}  // namespace prasket
