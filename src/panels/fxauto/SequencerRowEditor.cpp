/*
 * Edits one sequencer row binding through a pop-up that is built anew at each opening. openPopup
 * creates the controls and fills them from the row; their actions lead to onControlUpdate, which
 * tells by the sender which field to write and does so under the sequencer lock. Effect changes
 * also refresh the two parameter curves and the active flag. A paste replaces the row's content
 * instead, then rebuilds an open pop-up so that it shows the new values. The editor needs both a
 * row and a lock before it writes.
 */
#include "panels/fxauto/SequencerRowEditor.h"

#include <QMenu>
#include <QMouseEvent>

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "fxauto/PresetFXSequence.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/MappingCurveEditor.h"
#include "panels/fxauto/PanelGeometry.h"
#include "panels/fxauto/SettingsClipboard.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"

namespace prasket {

using panel_geometry::addTextLabel;
using panel_geometry::upFrame;

SequencerRowEditor::SequencerRowEditor(const QRect& frame, QWidget* parent) : MiniFX(frame, parent) {}

SequencerRowEditor::~SequencerRowEditor()
{
    // The pop-up's controls call back through a captured this, so the pop-up must not stay open
    // past the editor's life.
    closePopup();
}

void SequencerRowEditor::setMappingEffectData(MappingEffectData* row)
{
    // Stores the address without copying, so the row must stay alive while it is set here. An open
    // pop-up is not refilled: openPopup reads the row just once, while building the controls.
    _mappingEffectData = row;
    updateActiveMappingState();
    update();
}

void SequencerRowEditor::setHasActiveMapping(bool active)
{
    // Returning on an unchanged value spares a repaint.
    if (active == _hasActiveMapping) return;
    _hasActiveMapping = active;
    update();
}

void SequencerRowEditor::updateActiveMappingState()
{
    // A row counts as active when the title of its effect has a nonzero tag.
    if (_mappingEffectData)
        setHasActiveMapping(EffectUtils::sharedEffectUtils().getTagForTitle(_mappingEffectData->_fxID) != 0);
}

QString SequencerRowEditor::title() const
{
    return _mappingEffectData ? QString::fromStdString(_mappingEffectData->_title) : QString();
}

void SequencerRowEditor::doAction()
{
    if (_actionObject) _actionObject(this);
}

int SequencerRowEditor::selectedEffectTag() const
{
    // Gives 0 both while the pop-up is closed, when _fxSelect is null, and when no item is
    // selected.
    return _fxSelect ? _fxSelect->selectedTag().value_or(0) : 0;
}

void SequencerRowEditor::openPopup()
{
    auto* box = new RoundedBox(QRect(0, 0, 264, 462));
    // These members are QPointers, which turn null by themselves once the widgets are destroyed;
    // the checks on _box elsewhere use this to tell whether a pop-up exists.
    _box = box;
    box->setCanEditTitle(true);
    box->setActionObject(
        ActionObject<RoundedBox>::actionObject(([this](RoundedBox* sender) { onControlUpdate(sender); })));

    // Positions count up from the bottom of the box, 462 high: y 422 with height 18 gives a Qt top
    // of 462 - 422 - 18 = 22.
    _beatButtonGroup = new RoundedButtonGroup(upFrame(box, 79, 422, 106, 18), box);
    editor_popups::addLengthButtons(*_beatButtonGroup);
    _beatButtonGroup->setAction(ActionObject<RoundedButtonGroup>::actionObject(
        ([this](RoundedButtonGroup* sender) { onControlUpdate(sender); })));
    addTextLabel(upFrame(box, 43, 422, 32, 18), box, QStringLiteral("Beats"));

    addTextLabel(upFrame(box, 4, 400, 18, 18), box, QStringLiteral("FX"));
    _fxSelect = new NSCustomPopUpButton(upFrame(box, 26, 400, 106, 18), box);
    _fxSelect->setToolTip(QStringLiteral("Effect"));
    editor_popups::addEffectItems(*_fxSelect);
    _fxSelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        ([this](NSCustomPopUpButton* sender) { onControlUpdate(sender); })));

    addTextLabel(upFrame(box, 136, 400, 40, 18), box, QStringLiteral("Blend"));
    _blendSelect = new NSCustomPopUpButton(upFrame(box, 180, 400, 80, 18), box);
    _blendSelect->setToolTip(QStringLiteral("Blend Mode"));
    editor_popups::addBlendModeItems(*_blendSelect);
    _blendSelect->setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        [this](NSCustomPopUpButton* sender) { onControlUpdate(sender); }));

    // The three curves are 128 high and stacked 4 apart: the lowest spans 4 to 132, the next
    // starts at 136, the top one at 268 and ends at 396, just below the row of pop-up buttons at
    // 400.
    const auto makeCurve = [&](int y, const QString& toolTip, const QString& title) {
        auto* editor = new MappingCurveEditor(upFrame(box, 4, y, 256, 128), box);
        editor->setToolTip(toolTip);
        editor->setTitle(title);
        editor->setActionObject([this](MappingCurveEditor* sender) { onControlUpdate(sender); });
        return editor;
    };
    _mixMappingGraph = makeCurve(268, QStringLiteral("Mix"), QStringLiteral("Mix"));
    _parameterMappingGraph[0] = makeCurve(136, QStringLiteral("P 1"), QStringLiteral("P 1"));
    _parameterMappingGraph[1] = makeCurve(4, QStringLiteral("P 2"), QStringLiteral("P 2"));

    // Without a row the controls keep their initial state, and onControlUpdate ignores what they
    // report.
    if (const MappingEffectData* row = _mappingEffectData) {
        box->setTitle(QString::fromStdString(row->_title));
        _fxSelect->selectItemWithTag(int32_t(EffectUtils::sharedEffectUtils().getTagForTitle(row->_fxID)));
        _blendSelect->selectItemWithTag(int32_t(blendModeForString(row->_blendModeID)));
        _beatButtonGroup->setPrimarySelection(beatGroupIndexForLength(row->_beatLength));
        _mixMappingGraph->setMappingGraphData(&row->_mixGraph);
        _parameterMappingGraph[0]->setMappingGraphData(&row->_parameterGraphs[0]);
        _parameterMappingGraph[1]->setMappingGraphData(&row->_parameterGraphs[1]);
    }
    // Both calls read the selected effect from _fxSelect, so they must follow the selection above.
    updateMappingGraphEnabledStates();
    updateMappingGraphTitles();

    // Shown last, when the controls are complete. The callback passes the event's time stamp on to
    // closePopup, and the editor repaints only if resign reports true.
    _popUp.show(box, this, [this](unsigned long eventTime) {
        if (_popUp.resign(eventTime, [this](unsigned long time) { closePopup(time); })) update();
    });
}

void SequencerRowEditor::closePopup(unsigned long eventTime)
{
    _popUp.close(eventTime);
}

void SequencerRowEditor::clickAt(unsigned long eventTime)
{
    // The click handler is given both ways to go and picks one from the time stamp; a true answer
    // asks for a repaint.
    if (_popUp.click(
            eventTime, [this](unsigned long time) { closePopup(time); }, [this] { openPopup(); }))
        update();
}

void SequencerRowEditor::mousePressEvent(QMouseEvent* event)
{
    editor_popups::pressOnEditorButton(
        *event, [this] { return menuForEvent(); }, [this](unsigned long time) { clickAt(time); });
}

void SequencerRowEditor::updateMappingGraphEnabledStates()
{
    // With no pop-up the curve editors are null and there is nothing to update.
    if (!_box) return;
    MappingCurveEditor* const editors[2] = {_parameterMappingGraph[0], _parameterMappingGraph[1]};
    editor_popups::updateParameterEnabledStates(selectedEffectTag(), editors);
}

void SequencerRowEditor::updateMappingGraphTitles()
{
    if (!_box) return;
    MappingCurveEditor* const editors[2] = {_parameterMappingGraph[0], _parameterMappingGraph[1]};
    editor_popups::updateParameterTitles(selectedEffectTag(), editors);
}

void SequencerRowEditor::onControlUpdate(QObject* sender)
{
    MappingEffectData* row = _mappingEffectData;
    // Without a lock or a row the change is dropped, since the row may be written only under the
    // lock.
    if (!_fxSeqLock || !row || !sender) return;
    bool lengthChanged = false;
    // Locked and unlocked by hand: a return added between the two calls would leave the sequencer
    // lock held.
    _fxSeqLock->lock();
    if (sender == _box) {
        row->_title = _box->title().toStdString();
        update();
    } else if (sender == _fxSelect) {
        const auto title = EffectUtils::sharedEffectUtils().getTitleForTag(uint32_t(selectedEffectTag()));
        // A tag without a title is stored as "None", so the row keeps a readable effect name.
        row->_fxID = title.value_or("None");
        updateMappingGraphEnabledStates();
        updateMappingGraphTitles();
        // Looks up the effect in the row, so it has to come after _fxID was written.
        updateActiveMappingState();
    } else if (sender == _blendSelect) {
        row->_blendModeID = stringForBlendMode(uint32_t(_blendSelect->selectedTag().value_or(0)));
    } else if (sender == _beatButtonGroup) {
        // A selection that yields length 0 leaves the row as it was and does not notify the panel.
        if (const uint32_t length = beatLengthForGroupIndex(_beatButtonGroup->primarySelection())) {
            row->_beatLength = length;
            lengthChanged = true;
        }
    } else if (sender == _mixMappingGraph) {
        copyMappingGraphData(&row->_mixGraph, _mixMappingGraph->mappingGraphData());
    } else {
        // The sender must be one of the two parameter curves here; an unknown sender matches
        // neither and writes nothing.
        for (int i = 0; i < 2; ++i)
            if (sender == _parameterMappingGraph[i])
                copyMappingGraphData(&row->_parameterGraphs[i], _parameterMappingGraph[i]->mappingGraphData());
    }
    _fxSeqLock->unlock();
    // The panel reloads under the sequencer lock, so only after it was released here.
    if (lengthChanged) doAction();
}

std::unique_ptr<QMenu> SequencerRowEditor::menuForEvent()
{
    auto menu = std::make_unique<QMenu>();
    // The menu's actions capture this, so the editor must outlive the menu handed to the caller.
    QObject::connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, [this] { onCopy(); });
    QAction* paste = menu->addAction(QStringLiteral("Paste"));
    paste->setEnabled(settings_clipboard::offers(kPasteboardType));
    QObject::connect(paste, &QAction::triggered, [this] { onPaste(); });
    return menu;
}

void SequencerRowEditor::onCopy()
{
    if (!_mappingEffectData) return;
    settings_clipboard::copy(kPasteboardType,
                             [this](pugi::xml_node root) { PresetFXSequence::spitMapping(_mappingEffectData, root); });
}

void SequencerRowEditor::onPaste()
{
    const std::unique_ptr<pugi::xml_document> document = settings_clipboard::paste(kPasteboardType);
    if (!document || !_mappingEffectData || !_fxSeqLock) return;
    // onCopy puts the binding below the root element, so the root's first child is what is read
    // back.
    const pugi::xml_node first = document->document_element().first_child();
    if (!first) return;
    _fxSeqLock->lock();
    // Fills the existing row in place, so pointers to it stay valid.
    PresetFXSequence::eatMapping(first, _mappingEffectData);
    _fxSeqLock->unlock();
    if (_popUp.window()) {
        // Reopening rebuilds the controls from the pasted row. Passing the recorded close time
        // back in avoids replacing it with the default 0.
        closePopup(_popUp.closeTime());
        openPopup();
    }
    updateActiveMappingState();
    doAction();
    update();
}

}  // namespace prasket
