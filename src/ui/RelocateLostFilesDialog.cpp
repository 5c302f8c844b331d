/*
 * Runs a modal table of missing paths and collects one replacement for each. relocateLostFiles
 * fills two parallel lists and the table, then runs the dialog repeatedly until the user finishes
 * with every row filled or leaves in another way. The button handlers either end the current run
 * with a result code or change a single row. Alerts and the file panel are reached through stored
 * function objects, so either can be swapped without touching this flow.
 */
#include "ui/RelocateLostFilesDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iostream>

#include "ui/FileDialogFolder.h"

namespace prasket {

RelocateLostFilesDialog::RelocateLostFilesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Relocate Files");
    setModal(true);
    resize(640, 320);

    _relocateFilesTable = new QTableWidget(0, 2, this);
    _relocateFilesTable->setHorizontalHeaderLabels({"Original", "Relocated"});
    _relocateFilesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _relocateFilesTable->verticalHeader()->hide();
    _relocateFilesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _relocateFilesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    _relocateFilesTable->setSelectionMode(QAbstractItemView::SingleSelection);

    _relocateButton = new QPushButton("Relocate", this);
    _cancelButton = new QPushButton("Cancel", this);
    _doneButton = new QPushButton("Done", this);
    _doneButton->setDefault(true);
    connect(_relocateButton, &QPushButton::clicked, this, [this] { onRelocate(); });
    connect(_cancelButton, &QPushButton::clicked, this, [this] { onCancel(); });
    connect(_doneButton, &QPushButton::clicked, this, [this] { onDone(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_relocateButton);
    buttons->addStretch(1);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_doneButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_relocateFilesTable);
    layout->addLayout(buttons);

    _alert = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
        box.exec();
    };
    // The function takes no argument, so it reads the current row from the table again to find
    // which lost path the panel is for. A row outside the list leaves that path empty instead of
    // indexing past the end.
    _chooseFile = [this]() -> std::optional<QString> {
        const int row = _relocateFilesTable->currentRow();
        const QString lost =
            row >= 0 && size_t(row) < _lostFiles.size() ? QString::fromStdString(_lostFiles[size_t(row)]) : QString();
        const QString chosen =
            QFileDialog::getOpenFileName(this, "Relocate " + QFileInfo(lost).fileName(), fileDialogFolderBeside(lost));
        // An empty name is how the file panel reports a cancel, so a folder is remembered only
        // after a real choice.
        if (chosen.isEmpty()) return std::nullopt;
        rememberFileDialogChoice(chosen);
        return chosen;
    };
}

std::optional<std::vector<std::string>> RelocateLostFilesDialog::relocateLostFiles(
    const std::vector<std::string>& missing)
{
    if (missing.empty()) return std::nullopt;
    _lostFiles = missing;
    // One empty string per missing path marks each as not relocated. Both lists must keep the same
    // length, because reloadTable and onRelocate index them with the same row.
    _relocatedFiles.assign(missing.size(), std::string());
    reloadTable();
    // One missing file: Relocate works on it at once.
    if (_lostFiles.size() == 1) _relocateFilesTable->selectRow(0);

    bool done = false;
    for (;;) {
        // Cancel gives kCancel, and Escape or closing the window gives kClosed; both leave the
        // loop with `done` still false, so the caller gets no list.
        if (exec() != kDone) break;
        // With two lost files and only the first relocated, the second entry is still empty, so
        // the alert appears and the dialog runs again. The lists are not reset inside the loop, so
        // the first choice is kept.
        const bool allRelocated =
            std::none_of(_relocatedFiles.begin(), _relocatedFiles.end(), [](const auto& p) { return p.empty(); });
        if (allRelocated) {
            done = true;
            break;
        }
        _alert("Missing files", "Not all files have been relocated.  Please relocate all files before continuing.");
    }
    hide();
    std::optional<std::vector<std::string>> result;
    if (done) result = _relocatedFiles;
    _lostFiles.clear();
    return result;
}

void RelocateLostFilesDialog::onDone()
{
    done(kDone);
}

void RelocateLostFilesDialog::onCancel()
{
    done(kCancel);
}

void RelocateLostFilesDialog::onRelocate()
{
    const int row = _relocateFilesTable->currentRow();
    // The table can have a current row that is not selected, and the current row is -1 when there
    // is none, so the range and the selection are both checked before the row is used as an index.
    const bool selected = row >= 0 && static_cast<size_t>(row) < _relocatedFiles.size() &&
                          _relocateFilesTable->selectionModel()->isRowSelected(row, QModelIndex());
    if (!selected) {
        _alert("No file selected", "There is no file selected.  Please first select a file to relocate.");
        return;
    }
    const auto chosen = _chooseFile();
    if (!chosen) return;
    // Choosing again for the same row simply replaces the earlier choice.
    _relocatedFiles[row] = chosen->toStdString();
    std::cerr << "Relocated " << _lostFiles[row] << " to " << _relocatedFiles[row] << std::endl;
    reloadTable();
    _relocateFilesTable->selectRow(row);
}

void RelocateLostFilesDialog::reloadTable()
{
    _relocateFilesTable->setRowCount(static_cast<int>(_lostFiles.size()));
    for (size_t row = 0; row < _lostFiles.size(); ++row) {
        const int r = static_cast<int>(row);
        // The table owns its items and deletes the one an item replaces, so refilling the rows on
        // each reload leaks nothing.
        _relocateFilesTable->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(_lostFiles[row])));
        _relocateFilesTable->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(_relocatedFiles[row])));
    }
}

}  // namespace prasket
