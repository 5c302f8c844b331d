/*
 * Builds the mapping editor's widgets and keeps them in step with the controller, which holds the
 * mappings and the selection. A button or field handler calls the controller first, then hands a
 * fresh working copy to the corner view and refills the table or size fields as needed. Drags go
 * the other way: the view passes its changed copy to the controller through the action. The table
 * reports the window's own updates with the same signals as the user's, so _reloading is set
 * around them.
 */
#include "panels/advout/AdvancedOutputWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include <cmath>

#include "advout/AdvancedOutputController.h"
#include "panels/advout/ProjectionMappingView.h"
#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/PanelControls.h"

namespace prasket {

namespace {

constexpr uint32_t kTextButtonType = 35;
constexpr int kSide = 190;  // the column right of the corner editor
constexpr int kSideX = AdvancedOutputWindow::kWidth - kSide - 10;

NSCustomButton* textButton(QWidget* parent, const QRect& frame, const QString& title, std::function<void()> action)
{
    // The qualifier is needed: unqualified, the name would find this wrapper first, which hides
    // the shared function that takes the type.
    return prasket::textButton(parent, frame, kTextButtonType, title, std::move(action));
}

void caption(QWidget* parent, const QRect& frame, const QString& text)
{
    auto* label = new CustomLabel(frame, parent);
    label->setString(text);
    label->setTextAlignment(0);
}

QString wholeNumber(float value)
{
    // Cuts toward zero instead of rounding: 1919.9 shows as 1919.
    return QString::number(static_cast<long long>(std::trunc(value)));
}

}  // namespace

AdvancedOutputWindow::AdvancedOutputWindow(AdvancedOutputController& controller, int maximumDimension)
    : QWidget(nullptr, Qt::Window), _controller(controller)
{
    setWindowTitle("Advanced Output");
    setFixedSize(kWidth, kHeight);
    // Its fields take the theme's palette from the application.
    setAutoFillBackground(true);
    buildView(maximumDimension);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

// Covers a window destroyed while still open. The corner view is a child that the QWidget
// destructor deletes after this body, so the controller has to let go of it here.
AdvancedOutputWindow::~AdvancedOutputWindow()
{
    windowWillClose();
}

void AdvancedOutputWindow::buildView(int maximumDimension)
{
    _aoMappingView = new ProjectionMappingView(this);
    _aoMappingView->setGeometry(10, 10, kSideX - 20, kHeight - 20);
    _aoMappingView->setAction([this](const ProjectionMapping& copy) {
        _controller.onMappingViewChange(copy);
        reloadTable();
    });

    caption(this, QRect(kSideX, 10, kSide, 16), "Mappings");
    _presetListTable = new QListWidget(this);
    _presetListTable->setGeometry(kSideX, 28, kSide, 150);
    _presetListTable->setSelectionMode(QAbstractItemView::SingleSelection);
    _presetListTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QObject::connect(_presetListTable, &QListWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    // itemChanged also fires for the setText() and setFlags() calls in reloadTable(); without the
    // flag those would come back as renames.
    QObject::connect(_presetListTable, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!_reloading) renameRow(_presetListTable->row(item), item->text());
    });
    _addPresetButton = textButton(this, QRect(kSideX, 184, 30, 18), "+", [this] { onAddPresetButton(); });
    _removePresetButton = textButton(this, QRect(kSideX + 36, 184, 30, 18), "-", [this] { onRemovePresetButton(); });

    caption(this, QRect(kSideX, 214, kSide, 16), "Title");
    _titleField = new QLineEdit(this);
    _titleField->setGeometry(kSideX, 232, kSide - 60, 20);
    _saveButton = textButton(this, QRect(kSideX + kSide - 54, 233, 54, 18), "Save", [this] { onSaveButton(); });

    caption(this, QRect(kSideX, 262, 90, 16), "Width");
    caption(this, QRect(kSideX + 100, 262, 90, 16), "Height");
    _widthField = new QLineEdit(this);
    _widthField->setGeometry(kSideX, 280, 90, 20);
    _heightField = new QLineEdit(this);
    _heightField->setGeometry(kSideX + 100, 280, 90, 20);
    for (QLineEdit* field : {_widthField, _heightField}) {
        // Whole numbers of at least 8 pixels, no more than the GPU can render.
        field->setValidator(
            new QIntValidator(int(AdvancedOutputController::kMinimumDimension), maximumDimension, field));
        // With a validator set, Qt emits this only for acceptable text, on Return or when focus
        // leaves, so a size below the minimum does not reach the controller from here.
        QObject::connect(field, &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
    }
    _resetPointsButton =
        textButton(this, QRect(kSideX, 316, kSide, 18), "Reset Points", [this] { onResetPointsButton(); });
    reloadTable();
    selectTableIndex(int(_controller.indexForSelectedMapping()));
    updateDataBox();
}

void AdvancedOutputWindow::open(QOpenGLContext* shareContext, platform::DisplayLock* displayLock)
{
    show();
    // A second call while the window is open only restores the table selection and brings the
    // window forward; the surface in use is not attached again.
    if (!_open) {
        _aoMappingView->setProjectionMapping(_controller.workingCopy());
        updateDataBox();
        _aoMappingView->attachGLContext(shareContext, displayLock);
        // Comes after the other steps because frames may be drawn into the view from here on, so
        // its GL context must be in place.
        _controller.setEditor(_aoMappingView);
        _open = true;
    }
    selectTableIndex(int(_controller.indexForSelectedMapping()));
    raise();
    activateWindow();
}

void AdvancedOutputWindow::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    event->accept();
}

void AdvancedOutputWindow::windowWillClose()
{
    if (!_open) return;
    _open = false;
    _controller.setEditor(nullptr);
}

// Changes only the rows that differ. A rename calls this from inside the item's own itemChanged
// signal, so clearing and refilling the table would delete the item being reported. The selection
// is left to the callers. The flag ends up false whatever it was before, so this must not be
// called inside another guarded stretch.
void AdvancedOutputWindow::reloadTable()
{
    _reloading = true;
    const int count = int(_controller.numberOfMappings());
    // takeItem() gives up ownership, so the row is deleted here. Going from 5 rows to 3 removes
    // row 4, then row 3.
    while (_presetListTable->count() > count)
        delete _presetListTable->takeItem(_presetListTable->count() - 1);
    for (int row = 0; row < count; ++row) {
        const QString title = QString::fromStdString(_controller.mappingAt(size_t(row)).title());
        if (row >= _presetListTable->count()) {
            auto* item = new QListWidgetItem(title, _presetListTable);
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        } else if (_presetListTable->item(row)->text() != title) {
            _presetListTable->item(row)->setText(title);
        }
    }
    _reloading = false;
}

void AdvancedOutputWindow::selectTableIndex(int row)
{
    _reloading = true;
    _presetListTable->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    _reloading = false;
}

// setText() does not emit editingFinished, so refilling the fields cannot start
// controlTextDidEndEditing() again.
void AdvancedOutputWindow::updateDataBox()
{
    const MappingDimensions size = _controller.selectedMapping().dimensions();
    _widthField->setText(wholeNumber(size.width));
    _heightField->setText(wholeNumber(size.height));
}

void AdvancedOutputWindow::tableViewSelectionDidChange()
{
    if (_reloading) return;
    // The current row can outlast its selection, for example after a Ctrl-click that deselects it,
    // so both are tested. The test for a negative row comes first because currentItem() is null
    // then.
    const int row = _presetListTable->currentRow();
    // The table keeps one row selected: a click on empty space selects the mapping again.
    if (row < 0 || !_presetListTable->currentItem()->isSelected() || !_controller.selectTableIndex(size_t(row))) {
        selectTableIndex(int(_controller.indexForSelectedMapping()));
        return;
    }
    _aoMappingView->setProjectionMapping(_controller.workingCopy());
    updateDataBox();
}

void AdvancedOutputWindow::renameRow(int row, const QString& text)
{
    // Only the selected mapping can be renamed; an edit in another row is undone by the reload.
    // The view needs the new copy because a drag hands its whole copy back, and an old one would
    // predate the rename.
    if (row == int(_controller.indexForSelectedMapping())) {
        _controller.renameSelectedMapping(text.toStdString());
        _aoMappingView->setProjectionMapping(_controller.workingCopy());
    }
    reloadTable();  // an empty or trimmed title shows as stored
}

void AdvancedOutputWindow::onAddPresetButton()
{
    _controller.onAddPresetButton();
    _aoMappingView->setProjectionMapping(_controller.workingCopy());
    reloadTable();
    selectTableIndex(int(_controller.indexForSelectedMapping()));
    updateDataBox();
}

void AdvancedOutputWindow::onRemovePresetButton()
{
    _controller.onRemovePresetButton();
    _aoMappingView->setProjectionMapping(_controller.workingCopy());
    reloadTable();
    updateDataBox();
    selectTableIndex(int(_controller.indexForSelectedMapping()));
}

void AdvancedOutputWindow::onResetPointsButton()
{
    _controller.onResetPointsButton();
    _aoMappingView->setProjectionMapping(_controller.workingCopy());
}

void AdvancedOutputWindow::onSaveButton()
{
    _controller.onSaveButton(_titleField->text().toStdString());
    _aoMappingView->setProjectionMapping(_controller.workingCopy());
    reloadTable();
}

// Both numbers have to read: 1280 and 720 are passed on together, while an empty box changes
// nothing. Either way the boxes are refilled from the controller, so they end up showing the
// stored size.
void AdvancedOutputWindow::controlTextDidEndEditing()
{
    bool widthRead = false, heightRead = false;
    const int width = _widthField->text().toInt(&widthRead), height = _heightField->text().toInt(&heightRead);
    if (widthRead && heightRead) {
        _controller.setDimensions(float(width), float(height));
        _aoMappingView->setProjectionMapping(_controller.workingCopy());
    }
    updateDataBox();
}

}  // namespace prasket
