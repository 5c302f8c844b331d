/*
 * Draws the rows of one preset bank and turns mouse, key, menu and drag events into changes of the
 * selected row or of the preset in it. The selected row is the shared state: rename, copy, paste,
 * import, export and target changes all go through selectedPreset, so the row has to be selected
 * before any of them runs. Selection has two ways in: setSelectedPreset also writes the control,
 * while changeSelectionAt, used for presses and drags, only tells the selection action. Both close
 * an open rename field before the row changes, as onEdit gives the typed name to whichever preset
 * is selected at that moment. Events arrive with y down and the rows are laid out with y up, so
 * points and rectangles pass through ViewCoordinates.
 */
#include "panels/presets/PresetListView.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>

#include "panels/presets/PresetFileDialogs.h"
#include "presets/PresetBank.h"
#include "ui/UIFonts.h"
#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

namespace {

using presets::PresetFX;

// The check of the kind is what makes the static cast valid; a null preset or one of another kind
// gives null.
const PresetFX* asFX(const presets::Preset* preset)
{
    return preset && preset->kind() == presets::PresetKind::FX ? static_cast<const PresetFX*>(preset) : nullptr;
}

// The local files of a drag, in order.
std::vector<QString> localFiles(const QMimeData* data)
{
    std::vector<QString> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    return paths;
}

}  // namespace

// The frame is set before the helper is made, so the helper gets the list's frame.
PresetListView::PresetListView(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
}

PresetListView::~PresetListView()
{
    removeEditView();
}

void PresetListView::setPresetBank(presets::PresetBank* bank)
{
    // The panels hand over the same bank again whenever they show it; returning here keeps an open
    // rename field alive.
    if (bank == _bank) return;
    removeEditView();
    _bank = bank;
    update();
}

presets::Preset* PresetListView::selectedPreset() const
{
    return _bank ? _bank->presetAtIndex(_selectedPreset) : nullptr;
}

void PresetListView::setSelectedPreset(unsigned index)
{
    // This test comes before the field is closed, so a caller may repeat the current row on every
    // refresh without ending a rename.
    if (index == _selectedPreset) return;
    removeEditView();
    if (!_bank || index >= _bank->numPresets()) return;
    _selectedPreset = index;
    update();
    // With 12 presets, row 3 writes 3/11 and row 11 writes 1.0. The control is written before the
    // action runs.
    mappable_.controlMapHelper()->syncWithDouble(double(index) / double(_bank->numPresets() - 1));
    if (_selectionAction) _selectionAction(index);
}

std::vector<PresetListView::ShownRow> PresetListView::shownRows() const
{
    std::vector<ShownRow> rows;
    for (unsigned i = 0; i < numPresets(); ++i)
        rows.push_back({presetDisplayName(i), presetTarget(i)});
    return rows;
}

// Compares the names and targets of now with those recorded by the last paintEvent, so changes
// made to the presets from outside the list are noticed without any notification.
void PresetListView::refreshIfChanged()
{
    // A hidden list is drawn anew when it is shown.
    if (isVisible() && shownRows() != _drawnRows) update();
}

unsigned PresetListView::numPresets() const
{
    // Without a bank the usual number of rows still applies, so layout and hit testing keep
    // working.
    return _bank ? _bank->numPresets() : presets::PresetBank::kNumPresets;
}

std::optional<QString> PresetListView::presetDisplayName(unsigned index) const
{
    const presets::Preset* preset = _bank ? _bank->presetAtIndex(index) : nullptr;
    if (!preset) return std::nullopt;
    return QString::fromStdString(preset->displayName());
}

// Rows are measured down from the top edge of the inset area, which with y up is its largest y.
// For 12 rows in an inner height of 240, row 0 has top 20 and height 20 and so starts at r.y() +
// 220; row 11 has top 240 and starts at r.y().
QRectF PresetListView::presetRect(unsigned index) const
{
    const double insetBy = themeListInset();
    const QRectF r = bounds().adjusted(insetBy, insetBy, -insetBy, -insetBy);
    const float h = float(r.height());
    const float n = float(numPresets());
    const float t0 = float(index) / n, t1 = float(index + 1) / n;
    // Rounded halves away from zero, as the rows must tile without gaps on whole points.
    const double top = std::round(t1 * h);
    const double height = std::round((t1 - t0) * h);
    return QRectF(r.x(), r.y() + r.height() - top, r.width(), height);
}

unsigned PresetListView::presetAtPoint(const QPointF& point) const
{
    for (unsigned i = 0; i < numPresets(); ++i)
        if (presetRect(i).contains(point)) return i;
    // A press in the margin around the rows therefore selects row 0.
    return 0;
}

bool PresetListView::displaysTarget() const
{
    return asFX(selectedPreset()) != nullptr;
}

uint32_t PresetListView::presetTarget(unsigned index) const
{
    const PresetFX* fx = asFX(_bank ? _bank->presetAtIndex(index) : nullptr);
    // Presets that are not effects and empty rows report the panel target, so their entries in
    // shownRows compare equal from one drawing to the next.
    return fx ? fx->fxTarget() : PresetFX::kPanelTarget;
}

QPointF PresetListView::viewPoint(const QPointF& devicePoint) const
{
    return ViewCoordinates(size(), isFlipped()).fromDevice(devicePoint);
}

void PresetListView::changeSelectionAt(const QPointF& devicePoint)
{
    // presetAtPoint yields a row below numPresets, so no range check is needed here.
    const unsigned row = presetAtPoint(viewPoint(devicePoint));
    if (row == _selectedPreset) return;
    removeEditView();
    _selectedPreset = row;
    update();
    if (_selectionAction) _selectionAction(row);
}

// A menu press ends here, before the rename field is touched; menuForEvent closes the field only
// if it moves the selection. For other presses the field goes first, then the control mapping may
// claim the press, and only an unclaimed press selects a row.
void PresetListView::pressAt(QMouseEvent& event, bool doubleClick)
{
    const bool controlClick = event.button() == Qt::LeftButton && (event.modifiers() & Qt::ControlModifier);
    if (event.button() == Qt::RightButton || controlClick) {
        if (std::unique_ptr<QMenu> menu = menuForEvent(event)) menu->exec(event.globalPosition().toPoint());
        return;
    }
    removeEditView();
    // A press taken by the mapping neither moves the selection nor starts a rename.
    if (mappable_.offerMouseDown(event)) return;
    changeSelectionAt(event.position());
    // The row under the pointer is selected by now, so the field opens on the row that was
    // double-clicked.
    if (doubleClick && _bank) openEditView();
}

void PresetListView::mousePressEvent(QMouseEvent* event)
{
    pressAt(*event, false);
}

// Qt reports the second click of a double click here instead of as a press.
void PresetListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    pressAt(*event, true);
}

void PresetListView::mouseMoveEvent(QMouseEvent*)
{
    mappable_.offerMouseDragged();
}

void PresetListView::mouseReleaseEvent(QMouseEvent*)
{
    mappable_.offerMouseUp();
}

// Down on the last row asks for a row outside the bank, which setSelectedPreset refuses; Up on row
// 0 asks for row 0 again, which changes nothing.
void PresetListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down)
        setSelectedPreset(_selectedPreset + 1);
    else if (event->key() == Qt::Key_Up)
        setSelectedPreset(_selectedPreset > 0 ? _selectedPreset - 1 : 0);
    // The base class ignores the key event, which lets Qt offer it to the parent widget as well,
    // the arrow keys included.
    QWidget::keyPressEvent(event);
}

void PresetListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawList(painter, *this);
    mappable_.drawControlState(painter);
    // Recorded in the same pass as the drawing, so refreshIfChanged compares against what is on
    // screen.
    _drawnRows = shownRows();
}

// pressAt has closed any earlier field, so there is one at most. The field is a child of the list
// and is placed in device coordinates, hence the conversion of the row's rectangle.
void PresetListView::openEditView()
{
    const presets::Preset* preset = selectedPreset();
    if (!preset) return;
    _isEditing = true;
    const QRect row = ViewCoordinates(size(), isFlipped()).toDevice(presetRect(_selectedPreset)).toRect();
    _editField = new QLineEdit(QString::fromStdString(preset->displayName()), this);
    _editField->setGeometry(row);
    _editField->setFont(interfaceFont(QStringLiteral("Lucida Grande"), 10));
    _editField->setFrame(false);
    QObject::connect(_editField, &QLineEdit::returnPressed, this, [this] { onEdit(); });
    _editField->show();
    _editField->setFocus();
}

void PresetListView::removeEditView()
{
    if (_editField) {
        // Deleted later: the field may be the sender of the Return that closes it.
        _editField->hide();
        _editField->deleteLater();
        _editField = nullptr;
    }
    _isEditing = false;
}

// Surrounding blanks are dropped, so "  Lead " is stored as "Lead"; a blank entry keeps the old
// name. The field closes in both cases.
void PresetListView::onEdit()
{
    if (!_editField) return;
    const QString name = _editField->text().trimmed();
    presets::Preset* preset = selectedPreset();
    if (!name.isEmpty() && preset) {
        preset->setDisplayName(name.toStdString());
        update();
    }
    removeEditView();
}

std::unique_ptr<QMenu> PresetListView::menuForEvent(const QMouseEvent& event)
{
    const bool controlClick = event.button() == Qt::LeftButton && (event.modifiers() & Qt::ControlModifier);
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) return nullptr;
    if (event.button() != Qt::RightButton && !controlClick) return nullptr;
    // Has to come before the menu is built: the check marks, the state of Paste and the actions
    // themselves all refer to the selected preset.
    changeSelectionAt(event.position());

    auto menu = std::make_unique<QMenu>();
    // The first preset decides for the whole bank whether the target entries appear.
    if (_bank && asFX(_bank->presetAtIndex(0))) {
        const PresetFX* selected = asFX(selectedPreset());
        const auto addTarget = [&](const QString& title, uint32_t tag) {
            QAction* action = menu->addAction(title, this, [this, tag] { onModifyTarget(tag); });
            action->setCheckable(true);
            // No entry is checked when the preset's target is none of the four tags.
            action->setChecked(selected && selected->fxTarget() == tag);
        };
        addTarget(QStringLiteral("Default"), PresetFX::kPanelTarget);
        menu->addSeparator();
        addTarget(QStringLiteral("A"), 0);
        addTarget(QStringLiteral("B"), 1);
        addTarget(QStringLiteral("Mid."), 2);
        menu->addSeparator();
    }
    menu->addAction(QStringLiteral("Copy"), this, [this] { onCopy(); });
    if (canPerformPaste())
        menu->addAction(QStringLiteral("Paste"), this, [this] { onPaste(); });
    else
        menu->addAction(QStringLiteral("Paste"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Import Preset…"), this, [this] { onImportPreset(); });
    menu->addAction(QStringLiteral("Export Preset…"), this, [this] { onExportPreset(); });
    return menu;
}

void PresetListView::onModifyTarget(uint32_t tag)
{
    presets::Preset* preset = selectedPreset();
    if (!asFX(preset)) return;
    static_cast<PresetFX*>(preset)->setFXTarget(tag);
    update();
}

void PresetListView::onCopy()
{
    const presets::Preset* preset = selectedPreset();
    if (!preset) return;
    // The record is the only thing on the clipboard, so a paste never takes an older format.
    auto data = std::make_unique<QMimeData>();
    const std::string record = presets::pasteboardRecord(*preset);
    // The format name depends on the preset's kind, so canPerformPaste finds it only when a preset
    // of the same kind is selected.
    data->setData(QString::fromStdString(presets::pasteboardType(preset->kind())),
                  QByteArray(record.data(), qsizetype(record.size())));
    // The clipboard takes ownership of the data, hence the release.
    QApplication::clipboard()->setMimeData(data.release());
}

bool PresetListView::canPerformPaste() const
{
    const presets::Preset* preset = selectedPreset();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return preset && data && data->hasFormat(QString::fromStdString(presets::pasteboardType(preset->kind())));
}

void PresetListView::onPaste()
{
    presets::Preset* preset = selectedPreset();
    // Asked again here because the clipboard may have changed while the menu was open.
    if (!preset || !canPerformPaste()) return;
    const std::string type = presets::pasteboardType(preset->kind());
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(QString::fromStdString(type));
    presets::pastePasteboardRecord(*preset, type, bytes.toStdString());
    update();
}

QString PresetListView::kindExtension() const
{
    const presets::Preset* preset = selectedPreset();
    return preset ? QString::fromStdString(preset->fileExtension()) : QString();
}

void PresetListView::onImportPreset()
{
    presets::Preset* preset = selectedPreset();
    if (!preset) return;
    const std::optional<QString> path = choosePresetFile(this, {PresetFileRequest::Mode::Open, kindExtension(), {}});
    if (!path) return;
    const std::unique_ptr<pugi::xml_document> document = openPresetImport(*path);
    // A file that does not open or has no root element leaves the preset untouched.
    if (!document || !document->document_element()) return;
    preset->eatXML(document->document_element());
    update();
}

void PresetListView::onExportPreset()
{
    const presets::Preset* preset = selectedPreset();
    if (!preset) return;
    const QString name = fileNameForDisplayName(QString::fromStdString(preset->displayName()));
    const std::optional<QString> path = choosePresetFile(this, {PresetFileRequest::Mode::Save, kindExtension(), name});
    if (path) presets::writePresetFile(*preset, path->toStdString());  // a failure is logged
}

bool PresetListView::fileMatchesPresetExtension(const QString& path) const
{
    const QString extension = kindExtension();
    // Without a selected preset the extension is empty, and the test would otherwise accept a path
    // that merely ends in a dot.
    return !extension.isEmpty() && pathHasExtension(path, extension);
}

bool PresetListView::acceptsDrag(QDropEvent& event)
{
    const std::vector<QString> paths = localFiles(event.mimeData());
    // One matching file is enough to accept the drag; performDrop skips the others.
    const bool matches = std::any_of(paths.begin(), paths.end(),
                                     [this](const QString& path) { return fileMatchesPresetExtension(path); });
    if (!matches) {
        event.ignore();
        return false;
    }
    // The selection follows the pointer during the drag, and its last position is where
    // performDrop starts to fill; dropEvent does not look at the position again.
    changeSelectionAt(event.position());
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

void PresetListView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptsDrag(*event);
}

void PresetListView::dragMoveEvent(QDragMoveEvent* event)
{
    acceptsDrag(*event);
}

void PresetListView::dropEvent(QDropEvent* event)
{
    if (!performDrop(localFiles(event->mimeData()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// filled advances only after a file has been loaded, so skipped files leave no gap. With row 4
// selected and three files of which the second has another extension, the first goes to row 4 and
// the third to row 5. The result is true even if no file could be loaded.
bool PresetListView::performDrop(const std::vector<QString>& paths)
{
    if (!_bank || paths.empty()) return false;
    unsigned filled = 0;
    for (const QString& path : paths) {
        presets::Preset* target = _bank->presetAtIndex(_selectedPreset + filled);
        if (!target || !fileMatchesPresetExtension(path)) continue;
        const std::unique_ptr<pugi::xml_document> document = openPresetImport(path);
        if (!document || !document->document_element()) continue;
        target->eatXML(document->document_element());
        ++filled;
    }
    update();
    return true;
}

}  // namespace prasket
