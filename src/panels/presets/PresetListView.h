// PresetListView: the list of the twelve presets of one bank in a preset panel. It shows the
// presets' names with the selected row highlighted (and, for effect presets, each preset's
// target), and lets the user select a row (mouse, arrow keys, the row under a dragged file),
// rename a preset (double click, Return), set an effect preset's target, copy and paste a
// preset, import it from and export it to a single-preset file, and fill presets by dropping
// preset files on the list.
//
// The list is one mappable control: its control is the kind's list control (the panels give it
// the key), whose value is the selected row / 11. The list never saves: what it changes reaches
// the kind's bank-array file with the manager's next save of the kind.
//
// The view is not flipped (y up): row 0 is at the top. Main thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/MappableControl.h"
#include "ui/PresetListFaces.h"

class QMenu;

namespace prasket {

namespace presets {
class Preset;
class PresetBank;
}  // namespace presets

class PresetListView : public QWidget, public PresetListFace {
public:
    // Sent when the selection changes by any path, with the new row.
    using SelectionAction = std::function<void(unsigned row)>;

    explicit PresetListView(const QRect& frame, QWidget* parent = nullptr);
    ~PresetListView() override;

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setSelectionAction(SelectionAction action) { _selectionAction = std::move(action); }

    // A new bank closes the rename field; the selected row stays.
    void setPresetBank(presets::PresetBank* bank);
    presets::PresetBank* presetBank() const { return _bank; }
    presets::Preset* selectedPreset() const;
    // Ignored for the current row and for rows outside the bank; writes row / 11 into the control.
    void setSelectedPreset(unsigned index);
    // Redraws when a name or a target changed since the last drawing (a save or a load).
    void refreshIfChanged();

    // What the theme reads.
    QRectF bounds() const override { return QRectF(0, 0, width(), height()); }
    bool hasBank() const override { return _bank != nullptr; }
    unsigned numPresets() const override;
    std::optional<QString> presetDisplayName(unsigned index) const override;
    QRectF presetRect(unsigned index) const override;
    unsigned selectedPresetIndex() const override { return _selectedPreset; }
    bool displaysTarget() const override;
    uint32_t presetTarget(unsigned index) const override;
    // The row holding a point of view coordinates; row 0 when none does.
    unsigned presetAtPoint(const QPointF& point) const;

    // Renaming.
    bool isEditing() const { return _isEditing; }
    QLineEdit* editField() const { return _editField; }
    void removeEditView();
    // Return in the field: a name that is not blank (trimmed) becomes the selected preset's.
    void onEdit();

    // The context menu for a right press or a Control-left press (the row under it selected
    // first); none for any other event. The menu's actions act on this list.
    std::unique_ptr<QMenu> menuForEvent(const QMouseEvent& event);
    // Menu actions: they need a bank and do nothing without one.
    void onModifyTarget(uint32_t tag);
    void onCopy();
    bool canPerformPaste() const;
    void onPaste();
    void onImportPreset();
    void onExportPreset();

    // Dropped and imported files: those of the kind's extension.
    bool fileMatchesPresetExtension(const QString& path) const;
    // Fills the rows from the selected one down with the matching files that open; true when the
    // drop is taken.
    bool performDrop(const std::vector<QString>& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct ShownRow {
        std::optional<QString> name;
        uint32_t target;
        bool operator==(const ShownRow&) const = default;
    };
    // The row under a device point becomes the selection (no control write).
    void changeSelectionAt(const QPointF& devicePoint);
    void pressAt(QMouseEvent& event, bool doubleClick);
    void openEditView();
    QPointF viewPoint(const QPointF& devicePoint) const;
    QString kindExtension() const;
    bool acceptsDrag(QDropEvent& event);
    std::vector<ShownRow> shownRows() const;

    MappableControl mappable_;
    presets::PresetBank* _bank = nullptr;
    uint32_t _selectedPreset = 0;
    bool _isEditing = false;
    QPointer<QLineEdit> _editField;
    SelectionAction _selectionAction;
    std::vector<ShownRow> _drawnRows;
};

}  // namespace prasket
