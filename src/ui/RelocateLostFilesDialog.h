// The dialog that asks the user where media files have gone: opening a performance recording
// whose media files are no longer where it says lists each missing path, and the user picks
// each file's new place. "Done" is refused until every file is relocated; "Cancel" (or closing
// the window) gives up the opening.
//
// Threads: main thread only; relocateLostFiles runs a modal loop.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

namespace prasket {

class RelocateLostFilesDialog : public QDialog {
public:
    // Shows an alert with one "OK" button: title, text.
    using AlertFunction = std::function<void(const QString&, const QString&)>;
    // Asks for one file of any type; none when the user cancels.
    using ChooseFileFunction = std::function<std::optional<QString>()>;

    explicit RelocateLostFilesDialog(QWidget* parent = nullptr);

    // The new paths, in the order of `missing`, once every file is relocated and the user pressed
    // "Done"; none after "Cancel" or for an empty list.
    std::optional<std::vector<std::string>> relocateLostFiles(const std::vector<std::string>& missing);

    void onDone();
    void onCancel();
    void onRelocate();

    QTableWidget* table() const { return _relocateFilesTable; }
    QPushButton* doneButton() const { return _doneButton; }
    QPushButton* cancelButton() const { return _cancelButton; }
    QPushButton* relocateButton() const { return _relocateButton; }
    // Tests put their own in place of the message box and the file panel.
    void setAlertFunction(AlertFunction alert) { _alert = std::move(alert); }
    void setChooseFileFunction(ChooseFileFunction choose) { _chooseFile = std::move(choose); }

private:
    enum Result { kClosed = QDialog::Rejected, kDone = 2, kCancel = 3 };

    void reloadTable();

    QTableWidget* _relocateFilesTable = nullptr;
    QPushButton* _doneButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _relocateButton = nullptr;
    std::vector<std::string> _lostFiles;
    // Parallel to _lostFiles; empty for a file not relocated yet.
    std::vector<std::string> _relocatedFiles;
    AlertFunction _alert;
    ChooseFileFunction _chooseFile;
};

}  // namespace prasket
