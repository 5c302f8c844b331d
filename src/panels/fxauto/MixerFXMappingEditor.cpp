/*
 * Opening the pop-up builds a fresh set of controls and fills them from the bound MixerFXMapping.
 * The controls then all report to onControlUpdate, which finds the changed one by comparing
 * pointers and writes its part of the binding under the lock. openPopup is the one place that
 * loads binding values into controls, so a paste or reset closes and reopens an editor that is
 * being used. The binding is not owned here; it and the lock must both be set before an edit has
 * any effect.
 */
#include "panels/fxauto/MixerFXMappingEditor.h"

#include <QMenu>
#include <QMouseEvent>

#include "effects/BlendModeNames.h"
#include "effects/EffectUtils.h"
#include "fxauto/PresetMixerFX.h"
#include "panels/fxauto/EditorPopUps.h"
#include "panels/fxauto/PanelGeometry.h"
#include "panels/fxauto/SettingsClipboard.h"

namespace prasket {

using panel_geometry::addTextLabel;

namespace {

constexpr int kBoxWidth = 264;
// The header rows end at 22 + 18 = 40 and each of the three generator sections takes 160 (10 + 22
// + kCurveHeight), so the content ends at 520 and leaves a margin of 4. A change to a section's
// rows or to kCurveHeight has to be carried over here by hand.
constexpr int kBoxHeight = 524;
constexpr int kCurveHeight = 128;

// Gives every kind of control the same handler. The lambda keeps a raw editor pointer, so the
// controls must not send actions after the editor is gone.
template <class Widget>
auto updateAction(MixerFXMappingEditor* editor)
{
    return ActionObject<Widget>::actionObject([editor](Widget* sender) { editor->onControlUpdate(sender); });
}

// A right-aligned caption.
void addLabelInRect(const QRect& frame, const QString& text, QWidget* view)
{
    if (text.isEmpty() || !view) return;
    addTextLabel(frame, view, text)->setTextAlignment(1);
}

}  // namespace

MixerFXMappingEditor::MixerFXMappingEditor(const QRect& frame, QWidget* parent) : MixerFXMiniFX(frame, parent) {}

MixerFXMappingEditor::~MixerFXMappingEditor()
{
    // Closes the pop-up directly and not through closePopup, so the owner gets no open/close
    // action from a button that is being destroyed.
    _popUp.close(0);
}

void MixerFXMappingEditor::setMixerFXMapping(MixerFXMapping* mapping)
{
    _mixerFXMapping = mapping;
    // Must follow the assignment, because the flag is worked out from the new binding's effect.
    updateActiveMappingState();
    update();
}

void MixerFXMappingEditor::setHasActiveMapping(bool active)
{
    if (active == _hasActiveMapping) return;
    _hasActiveMapping = active;
    update();
}

void MixerFXMappingEditor::updateActiveMappingState()
{
    // Tag 0 stands for no effect, so a binding counts as active when its effect name maps to any
    // other tag.
    if (_mixerFXMapping)
        setHasActiveMapping(EffectUtils::sharedEffectUtils().getTagForTitle(_mixerFXMapping->_fxID) != 0);
}

QString MixerFXMappingEditor::title() const
{
    return _mixerFXMapping ? QString::fromStdString(_mixerFXMapping->_title) : QString();
}

// Returns a pointer into the binding itself, so writes through it change the live table. Index 0
// is _mix, and 1 and 2 are _parameters[0] and [1]; null comes back without a binding or outside
// 0..2.
MixerFXMappingGraphData* MixerFXMappingEditor::generator(int index) const
{
    if (!_mixerFXMapping || index < 0 || index >= kGenerators) return nullptr;
    return index == 0 ? &_mixerFXMapping->_mix : &_mixerFXMapping->_parameters[index - 1];
}

void MixerFXMappingEditor::doAction()
{
    if (_actionObject) _actionObject(this);
}

void MixerFXMappingEditor::doOpenCloseAction()
{
    if (_openCloseActionObject) _openCloseActionObject(this);
}

// Builds one generator's controls with top as its upper edge and returns the height used, which
// the caller adds to get the next top. For top 40 the row lies at 50, the curve at 72, and the
// result is 72 + 128 - 40 = 160. The widgets are stored under index, the same number that
// generator() takes.
int MixerFXMappingEditor::addMappingSection(int top, QWidget* view, int index, const QString& title)
{
    new CustomLine(QRect(4, top + 4, kBoxWidth - 8, 2), view);
    const int row = top + 10;
    addLabelInRect(QRect(4, row, 36, 18), QStringLiteral("Mode"), view);
    auto* mode = new NSCustomPopUpButton(QRect(44, row, 72, 18), view);
    mode->addItem(QStringLiteral("Direct"), MixerFXMappingGraphData::kDirect);
    mode->addItem(QStringLiteral("Beats"), MixerFXMappingGraphData::kBeats);
    mode->setAction(updateAction<NSCustomPopUpButton>(this));
    _typePopUps[index] = mode;
    addLabelInRect(QRect(kBoxWidth - 4 - 106 - 40, row, 36, 18), QStringLiteral("Beats"), view);
    auto* group = new RoundedButtonGroup(QRect(kBoxWidth - 4 - 106, row, 106, 18), view);
    editor_popups::addLengthButtons(*group);
    group->setAction(updateAction<RoundedButtonGroup>(this));
    _beatGroups[index] = group;
    auto* graph = new MappingCurveEditor(QRect(4, row + 22, kBoxWidth - 8, kCurveHeight), view);
    graph->setToolTip(title);
    graph->setTitle(title);
    graph->setActionObject([this](MappingCurveEditor* sender) { onControlUpdate(sender); });
    _graphs[index] = graph;
    return row + 22 + kCurveHeight - top;
}

void MixerFXMappingEditor::updateBeatButtonGroup(int index)
{
    // Reads the type from the pop-up button and not from the binding, so the button must show the
    // right item before this runs.
    if (_beatGroups[index] && _typePopUps[index])
        _beatGroups[index]->setEnabled(_typePopUps[index]->selectedTag() == MixerFXMappingGraphData::kBeats);
}

// Direct uses one curve and Beats three. Any other type leaves the curve count as it was.
void MixerFXMappingEditor::updateMappingGraphForGraphType(int index, int type)
{
    if (!_graphs[index]) return;
    if (type == MixerFXMappingGraphData::kDirect) _graphs[index]->setNumMappingGraphData(1);
    if (type == MixerFXMappingGraphData::kBeats) _graphs[index]->setNumMappingGraphData(3);
}

void MixerFXMappingEditor::openPopup()
{
    auto* box = new RoundedBox(QRect(0, 0, kBoxWidth, kBoxHeight));
    _box = box;
    box->setCanEditTitle(true);
    box->setActionObject(updateAction<RoundedBox>(this));
    const int row = 22;
    addTextLabel(QRect(4, row, 18, 18), box, QStringLiteral("FX"));
    _fxSelect = new NSCustomPopUpButton(QRect(26, row, 106, 18), box);
    _fxSelect->setToolTip(QStringLiteral("Effect"));
    editor_popups::addEffectItems(*_fxSelect);
    _fxSelect->setAction(updateAction<NSCustomPopUpButton>(this));
    addTextLabel(QRect(136, row, 40, 18), box, QStringLiteral("Blend"));
    _blendSelect = new NSCustomPopUpButton(QRect(180, row, 80, 18), box);
    _blendSelect->setToolTip(QStringLiteral("Blend Mode"));
    editor_popups::addBlendModeItems(*_blendSelect);
    _blendSelect->setAction(updateAction<NSCustomPopUpButton>(this));
    int top = row + 18;
    for (int i = 0; i < kGenerators; ++i)
        top += addMappingSection(top, box, i, i == 0 ? QStringLiteral("Mix") : QString::asprintf("P %d", i));

    // Without a binding the editor still opens, but its controls keep the state they were built
    // with.
    if (const MixerFXMapping* mapping = _mixerFXMapping) {
        box->setTitle(QString::fromStdString(mapping->_title));
        _fxSelect->selectItemWithTag(int32_t(EffectUtils::sharedEffectUtils().getTagForTitle(mapping->_fxID)));
        _blendSelect->selectItemWithTag(int32_t(blendModeForString(mapping->_blendModeID)));
        for (int i = 0; i < kGenerators; ++i) {
            const MixerFXMappingGraphData* data = generator(i);
            _graphs[i]->setMappingGraphData(&data->_graphs[0]);
            // All three slots are loaded even for a Direct binding, so the other two curves are
            // there when the user switches to Beats.
            for (int slot = 0; slot < 3; ++slot)
                _graphs[i]->setMappingGraphDataAtIndex(&data->_graphs[slot], slot);
            updateMappingGraphForGraphType(i, data->_type);
            _typePopUps[i]->selectItemWithTag(data->_type);
            // Has to come after the type is selected, since it enables the beat buttons by the
            // selected item.
            updateBeatButtonGroup(i);
            _beatGroups[i]->setPrimarySelection(beatGroupIndexForLength(data->_beatLength));
        }
    }
    // Both of these read the effect from _fxSelect, so they wait until its item has been selected.
    updateMappingGraphEnabledStates();
    updateMappingGraphTitles();
    _popUp.show(box, this, [this](unsigned long eventTime) {
        if (_popUp.resign(eventTime, [this](unsigned long time) { closePopup(time); })) update();
    });
    // Sent last, when the controls are filled and show has been called, so the owner finds the new
    // editor through the accessors.
    doOpenCloseAction();
}

void MixerFXMappingEditor::closePopup(unsigned long eventTime)
{
    // The owner is told only when close reports true, so a call that closes nothing sends no
    // action.
    if (_popUp.close(eventTime)) doOpenCloseAction();
}

void MixerFXMappingEditor::clickAt(unsigned long eventTime)
{
    if (_popUp.click(
            eventTime, [this](unsigned long time) { closePopup(time); }, [this] { openPopup(); }))
        update();
}

void MixerFXMappingEditor::mousePressEvent(QMouseEvent* event)
{
    editor_popups::pressOnEditorButton(
        *event, [this] { return menuForEvent(); }, [this](unsigned long time) { clickAt(time); });
}

void MixerFXMappingEditor::updateMappingGraphEnabledStates()
{
    if (!_fxSelect) return;
    // The mix curve at index 0 is left out, because the chosen effect governs only the two
    // parameter curves.
    MappingCurveEditor* const editors[2] = {_graphs[1], _graphs[2]};
    editor_popups::updateParameterEnabledStates(_fxSelect->selectedTag().value_or(0), editors);
}

void MixerFXMappingEditor::updateMappingGraphTitles()
{
    if (!_fxSelect) return;
    MappingCurveEditor* const editors[2] = {_graphs[1], _graphs[2]};
    editor_popups::updateParameterTitles(_fxSelect->selectedTag().value_or(0), editors);
}

void MixerFXMappingEditor::onControlUpdate(QObject* sender)
{
    // A null sender must be refused: the control pointers are QPointers, null while there is no
    // pop-up, and would compare equal to it.
    if (!_mixerFXLock || !_mixerFXMapping || !sender) return;
    MixerFXMapping& mapping = *_mixerFXMapping;
    bool lengthChanged = false;
    _mixerFXLock->lock();
    if (sender == _box) {
        mapping._title = _box->title().toStdString();
        update();
    } else if (sender == _fxSelect) {
        mapping._fxID = EffectUtils::sharedEffectUtils()
                            .getTitleForTag(uint32_t(_fxSelect->selectedTag().value_or(0)))
                            .value_or("None");
        updateMappingGraphEnabledStates();
        updateMappingGraphTitles();
        updateActiveMappingState();
    } else if (sender == _blendSelect) {
        mapping._blendModeID = stringForBlendMode(uint32_t(_blendSelect->selectedTag().value_or(0)));
    }
    // The title, effect and blend controls match nothing in this loop; a generator's control
    // matches in exactly one round.
    for (int i = 0; i < kGenerators; ++i) {
        MixerFXMappingGraphData& data = *generator(i);
        if (sender == _typePopUps[i]) {
            data._type = _typePopUps[i]->selectedTag().value_or(MixerFXMappingGraphData::kDirect);
            updateMappingGraphForGraphType(i, data._type);
            updateBeatButtonGroup(i);
        } else if (sender == _beatGroups[i]) {
            const uint32_t length = beatLengthForGroupIndex(_beatGroups[i]->primarySelection());
            // A group selection that yields length 0 is stored as 1, so this path never writes a
            // zero beat length.
            data._beatLength = length ? length : 1;
            lengthChanged = true;
        } else if (sender == _graphs[i]) {
            // Copies all three slots whatever the type, not just the first one that Direct uses.
            for (int slot = 0; slot < 3; ++slot)
                copyMappingGraphData(&data._graphs[slot], _graphs[i]->mappingGraphDataAtIndex(slot));
        }
    }
    _mixerFXLock->unlock();
    // Runs after the unlock, so the owner's handler is not called with the mixer FX lock held.
    if (lengthChanged) doAction();
}

void MixerFXMappingEditor::updateMappingGraphs(bool isOn, const MixerFXPoint& mix, const MixerFXPoint& parameter0,
                                               const MixerFXPoint& parameter1, int channel)
{
    // The order matches the generator indices, so point i belongs to curve i.
    const MixerFXPoint* points[kGenerators] = {&mix, &parameter0, &parameter1};
    for (int i = 0; i < kGenerators; ++i) {
        // The curves are null while no pop-up exists, and the call then does nothing.
        if (!_graphs[i]) continue;
        _graphs[i]->setIndicatorForChannel(channel, isOn);
        _graphs[i]->setIndicatorPositionForChannel(QPointF(points[i]->x, points[i]->y), channel);
    }
}

// The entries capture this, so the menu must not outlive the editor. The caller owns the menu, and
// Paste is enabled by what the clipboard holds at this moment.
std::unique_ptr<QMenu> MixerFXMappingEditor::menuForEvent()
{
    auto menu = std::make_unique<QMenu>();
    QObject::connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, [this] { onCopy(); });
    QAction* paste = menu->addAction(QStringLiteral("Paste"));
    paste->setEnabled(settings_clipboard::offers(kPasteboardType));
    QObject::connect(paste, &QAction::triggered, [this] { onPaste(); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Reset")), &QAction::triggered, [this] { onReset(); });
    return menu;
}

void MixerFXMappingEditor::onCopy()
{
    if (!_mixerFXMapping) return;
    // forceWrite: a binding at its defaults is copied too.
    settings_clipboard::copy(kPasteboardType, [this](pugi::xml_node root) {
        PresetMixerFX::spitMixerFXMapping(_mixerFXMapping, "paste", 0, 0, true, root);
    });
}

void MixerFXMappingEditor::refreshAfterReplace()
{
    // The open controls still show the old values, and reopening reloads them. The owner can
    // therefore receive a close and an open action here before the replace action below.
    if (_popUp.isEditing()) {
        closePopup(_popUp.closeTime());
        openPopup();
    }
    updateActiveMappingState();
    doAction();
    update();
}

void MixerFXMappingEditor::onPaste()
{
    const std::unique_ptr<pugi::xml_document> document = settings_clipboard::paste(kPasteboardType);
    if (!document || !_mixerFXMapping || !_mixerFXLock) return;
    const pugi::xml_node first = document->document_element().first_child();
    // The root element is only a wrapper; its first child is the binding. An empty root changes
    // nothing, though the refresh below still runs.
    if (first) {
        _mixerFXLock->lock();
        PresetMixerFX::eatMixerFXMapping(first, _mixerFXMapping);
        _mixerFXLock->unlock();
    }
    refreshAfterReplace();
}

void MixerFXMappingEditor::onReset()
{
    if (!_mixerFXMapping || !_mixerFXLock) return;
    _mixerFXLock->lock();
    // The binding is released and initialised again in place under one lock, so its address stays
    // the same and nobody who takes the lock sees the state in between.
    releaseMixerFXMapping(_mixerFXMapping);
    initMixerFXMapping(_mixerFXMapping);
    _mixerFXLock->unlock();
    refreshAfterReplace();
}

}  // namespace prasket
