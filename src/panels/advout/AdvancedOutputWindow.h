// AdvancedOutputWindow: the "Advanced Output" editor window. It shows the mappings of the
// advanced output in a table (renamed in place), the corner editor with the warped preview, the
// selected mapping's width and height (whole numbers, at least 8), a title field with its Save
// button, and buttons that add and remove mappings and reset the corners. Each control goes
// through the controller's operation of that name; the controller takes the display lock for
// every change that the frame reads, so edits reach the output on the next frame while it keeps
// running.
//
// Main thread only. Opening attaches the corner editor's GL surface and makes the view the
// controller's editor (the frame loop then draws its preview); closing undoes both before the
// window goes, and keeps the mappings and the selection. The file is written at quit only.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QOpenGLContext;

namespace prasket {

namespace platform {
class DisplayLock;
}
class AdvancedOutputController;
class NSCustomButton;
class ProjectionMappingView;

class AdvancedOutputWindow : public QWidget {
public:
    static constexpr int kWidth = 660, kHeight = 400;

    // `maximumDimension` limits the size fields; the GL context is attached by open().
    AdvancedOutputWindow(AdvancedOutputController& controller, int maximumDimension);
    ~AdvancedOutputWindow() override;

    // Attaches the preview's surface, hands the view its copy of the selected mapping, makes it
    // the controller's editor and shows the window as key window. Without the display lock.
    void open(QOpenGLContext* shareContext, platform::DisplayLock* displayLock);
    // Whether open() ran and the window has not been closed since.
    bool isOpen() const { return _open; }

    ProjectionMappingView* aoMappingView() const { return _aoMappingView; }
    QLineEdit* aoTitleField() const { return _titleField; }
    QLineEdit* aoWidthField() const { return _widthField; }
    QLineEdit* aoHeightField() const { return _heightField; }
    QListWidget* aoPresetListTable() const { return _presetListTable; }
    NSCustomButton* aoResetPointsButton() const { return _resetPointsButton; }
    NSCustomButton* aoSaveButton() const { return _saveButton; }
    NSCustomButton* aoAddPresetButton() const { return _addPresetButton; }
    NSCustomButton* aoRemovePresetButton() const { return _removePresetButton; }

    // The controls' actions, public for the tests and the gallery.
    void onAddPresetButton();
    void onRemovePresetButton();
    void onResetPointsButton();
    void onSaveButton();
    void controlTextDidEndEditing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildView(int maximumDimension);
    // The table from the controller's list, with the selected mapping's row selected.
    void reloadTable();
    void selectTableIndex(int row);
    void updateDataBox();
    void tableViewSelectionDidChange();
    void renameRow(int row, const QString& text);
    // Tears down the preview before the window goes.
    void windowWillClose();

    AdvancedOutputController& _controller;
    bool _open = false;
    bool _reloading = false;  // the table is refilled: its signals are not edits
    ProjectionMappingView* _aoMappingView = nullptr;
    QLineEdit* _titleField = nullptr;
    QLineEdit* _widthField = nullptr;
    QLineEdit* _heightField = nullptr;
    QListWidget* _presetListTable = nullptr;
    NSCustomButton* _resetPointsButton = nullptr;
    NSCustomButton* _saveButton = nullptr;
    NSCustomButton* _addPresetButton = nullptr;
    NSCustomButton* _removePresetButton = nullptr;
};

}  // namespace prasket
