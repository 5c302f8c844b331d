// PresetBankList: the bank strip of a preset panel, a row of numbered cells of which one is the
// shown bank. A click on another cell selects it, writes cell / (cells - 0.01) into the strip's
// control and sends the action, through which the preset manager's panel side shows that bank.
// Its context menu imports a bank file into the shown bank and exports the shown bank.
//
// The strip keeps only its selection and its number of cells; the manager's selected bank is
// the authority, read back from the strip when the action arrives.
//
// The view is not flipped (y up). Main thread only.
#pragma once

#include <QRectF>
#include <QWidget>

#include <memory>
#include <string>

#include "core/ActionObject.h"
#include "ui/MappableControl.h"
#include "ui/PresetListFaces.h"

class QMenu;

namespace prasket {

namespace presets {
class PresetBank;
}

class PresetBankList : public QWidget, public PresetBankListFace {
public:
    using Action = std::shared_ptr<const ActionObject<PresetBankList>>;

    explicit PresetBankList(const QRect& frame, QWidget* parent = nullptr);
    ~PresetBankList() override;

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }

    // The bank that import and export work on.
    void setPresetBank(presets::PresetBank* bank) { _presetBank = bank; }
    presets::PresetBank* presetBank() const { return _presetBank; }

    // Writes selected / (cells - 0.01) into the strip's control.
    void syncWithControlDefinition();
    int selectedBank() const override { return _selectedBank; }
    // Ignored below 0, from the number of cells up, and for the selected cell; otherwise selects,
    // redraws and syncs the control. Sends no action.
    void setSelectedBank(int index);
    int numBanks() const override { return _numBanks; }
    // Another number redraws; the selection stays as it is.
    void setNumBanks(int count);
    void setAction(Action action) { _action = std::move(action); }
    // True when an action was sent.
    bool sendAction();

    QRectF bounds() const override { return QRectF(0, 0, width(), height()); }
    // The hit area of cell i: the cells tile the whole strip.
    QRectF rectForBank(int index) const;
    // The first cell holding a point of view coordinates; 0 when none does.
    int bankAtPoint(const QPointF& point) const;
    QRectF buttonDisplayRect(int index) const override;

    // The menu of a right press or a Control-left press; none for any other event.
    std::unique_ptr<QMenu> menuForEvent(const QMouseEvent& event);
    void onImportPresetBank();
    void onExportPresetBank();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString bankFileExtension() const;

    MappableControl mappable_;
    presets::PresetBank* _presetBank = nullptr;
    int _numBanks = 0;
    int _selectedBank = 0;
    Action _action;
};

}  // namespace prasket
