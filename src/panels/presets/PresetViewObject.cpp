#include "panels/presets/PresetViewObject.h"

#include "panels/presets/PresetBankList.h"
#include "panels/presets/PresetListView.h"
#include "ui/NSCustomButton.h"

namespace prasket {

namespace {

// The list's rows are 13 points high, so that they tile its height on whole points in the themes
// without an inset. The left column holds the bank row and the list; the right one the preset buttons, three
// across and four down; the bottom row Save, Reset and the toggle (and, on the effect panel,
// the target group at its left).
constexpr int kMargin = 4;
constexpr int kTop = PresetViewObject::kTitleHeight + kMargin;
constexpr int kRowHeight = 18;
constexpr int kLeftWidth = 172;
constexpr int kRightX = kMargin + kLeftWidth + kMargin;
constexpr int kCell = 36;
constexpr int kBottomY = PresetViewObject::kViewSize.height() - kMargin - kRowHeight;

}  // namespace

std::unique_ptr<PresetViewObject> PresetViewObject::presetViewObject()
{
    return std::unique_ptr<PresetViewObject>(new PresetViewObject());
}

PresetViewObject::PresetViewObject() : _view(new QWidget())
{
    _view->resize(kViewSize);
    buildBankRow();
    buildPresetButtons();
    buildPanelButtons();
}

PresetViewObject::~PresetViewObject()
{
    delete _view.data();  // nothing when the window that took the view has gone
}

NSCustomButton* PresetViewObject::presetButton(unsigned index) const
{
    return _view && index < kNumPresetButtons ? _presetButtons[index] : nullptr;
}

void PresetViewObject::buildBankRow()
{
    _presetBankDown = new NSCustomButton(QRect(kMargin, kTop, 20, kRowHeight), _view);
    _presetBankList = new PresetBankList(QRect(kMargin + 20, kTop, kLeftWidth - 40, kRowHeight), _view);
    _presetBankUp = new NSCustomButton(QRect(kMargin + kLeftWidth - 20, kTop, 20, kRowHeight), _view);
    const int listY = kTop + kRowHeight + kMargin;
    _presetList = new PresetListView(QRect(kMargin, listY, kLeftWidth, kBottomY - kMargin - listY), _view);
}

void PresetViewObject::buildPresetButtons()
{
    const int rows = int(kNumPresetButtons) / 3;
    const int height = (kBottomY - kMargin - kTop - (rows - 1) * kMargin) / rows;
    for (unsigned i = 0; i < kNumPresetButtons; ++i) {
        const int column = int(i) % 3, row = int(i) / 3;
        const QRect frame(kRightX + column * (kCell + kMargin), kTop + row * (height + kMargin), kCell, height);
        _presetButtons[i] = new NSCustomButton(frame, _view);
    }
}

void PresetViewObject::buildPanelButtons()
{
    _presetSave = new NSCustomButton(QRect(kRightX, kBottomY, kCell, kRowHeight), _view);
    _presetReset = new NSCustomButton(QRect(kRightX + kCell + kMargin, kBottomY, kCell, kRowHeight), _view);
    _presetIndividualBankMappings =
        new NSCustomButton(QRect(kRightX + 2 * (kCell + kMargin), kBottomY, kCell, kRowHeight), _view);
}

}  // namespace prasket
