// MixerFXMappingEditor: the small button that stands for one mixer FX binding in the mixer FX
// panel, and the editor that opens from it. The button shows the binding's title and a marker
// for its direction and whether it has an effect. A click opens a pop-up attached to it in which
// the binding's title, effect, blend mode and its three value generators (mix, value 1, value 2:
// Direct or Beats, the beat length, and one curve or the Blend, Start and End curves) are edited
// in place; a second click or a click outside closes it. Its context menu copies, pastes
// (clipboard type "MappingFXMappingPBType") and resets the binding. While the editor is open the
// panel shows each deck's live position on its curves.
//
// The editor writes straight into the model's binding table under the mixer FX lock, so both
// decks use every change from the next frame on.
//
// Main thread only.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "fxauto/LockPlus.h"
#include "fxauto/MixerFX.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "ui/MappingFaces.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"

class QMenu;

namespace prasket {

class MixerFXMappingEditor : public MixerFXMiniFX {
public:
    using Action = std::function<void(MixerFXMappingEditor*)>;
    static constexpr const char* kPasteboardType = "MappingFXMappingPBType";
    // The three value generators: 0 mix, 1 value 1, 2 value 2.
    static constexpr int kGenerators = 3;

    explicit MixerFXMappingEditor(const QRect& frame, QWidget* parent = nullptr);
    ~MixerFXMappingEditor() override;

    void setIndicatorText(const QString& text) { _indicatorText = text; }
    const QString& indicatorText() const { return _indicatorText; }
    // Called after a paste, a reset and a beat-length change.
    void setActionObject(Action action) { _actionObject = std::move(action); }
    // Called with the button whenever the editor opens or closes.
    void setOpenCloseActionObject(Action action) { _openCloseActionObject = std::move(action); }
    void setMixerFXLock(LockPlus* lock) { _mixerFXLock = lock; }
    void setMixerFXMapping(MixerFXMapping* mapping);
    MixerFXMapping* mixerFXMapping() const { return _mixerFXMapping; }
    void setHasActiveMapping(bool active);
    void updateActiveMappingState();

    QString title() const override;
    bool isEditing() const override { return _popUp.isEditing(); }
    bool hasActiveMapping() const override { return _hasActiveMapping; }
    bool isOpen() const { return _popUp.window() != nullptr; }

    void openPopup();
    void closePopup(unsigned long eventTime = 0);
    void clickAt(unsigned long eventTime);
    // A pop-up control changed: writes it into the binding.
    void onControlUpdate(QObject* sender);
    // Deck `channel`'s place on the three curves: shown when `isOn`.
    void updateMappingGraphs(bool isOn, const MixerFXPoint& mix, const MixerFXPoint& parameter0,
                             const MixerFXPoint& parameter1, int channel);
    std::unique_ptr<QMenu> menuForEvent();
    void onCopy();
    void onPaste();
    void onReset();

    // The pop-up's controls while it is open (null otherwise); generator 0 mix, 1 and 2 values.
    RoundedBox* box() const { return _box; }
    NSCustomPopUpButton* fxSelect() const { return _fxSelect; }
    NSCustomPopUpButton* blendSelect() const { return _blendSelect; }
    MappingCurveEditor* mappingGraph(int generator) const { return _graphs[generator]; }
    NSCustomPopUpButton* graphTypePopUpButton(int generator) const { return _typePopUps[generator]; }
    RoundedButtonGroup* beatButtonGroup(int generator) const { return _beatGroups[generator]; }
    AttachedPopUpWindow* popupWindow() const { return _popUp.window(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    MixerFXMappingGraphData* generator(int index) const;
    int addMappingSection(int top, QWidget* view, int index, const QString& title);
    void updateMappingGraphEnabledStates();
    void updateMappingGraphTitles();
    void updateBeatButtonGroup(int index);
    void updateMappingGraphForGraphType(int index, int type);
    void refreshAfterReplace();
    void doAction();
    void doOpenCloseAction();

    QString _indicatorText;
    MixerFXMapping* _mixerFXMapping = nullptr;
    bool _hasActiveMapping = false;
    AttachedEditorPopUp _popUp;
    QPointer<RoundedBox> _box;
    QPointer<NSCustomPopUpButton> _fxSelect;
    QPointer<NSCustomPopUpButton> _blendSelect;
    QPointer<MappingCurveEditor> _graphs[kGenerators];
    QPointer<NSCustomPopUpButton> _typePopUps[kGenerators];
    QPointer<RoundedButtonGroup> _beatGroups[kGenerators];
    LockPlus* _mixerFXLock = nullptr;
    Action _actionObject;
    Action _openCloseActionObject;
};

}  // namespace prasket
