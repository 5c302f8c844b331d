/*
 * Shows a strip of cells, one per preset bank, where the user picks a bank or opens a menu to
 * import or export one. A press is tried in turn as a menu request, as input for the control
 * mapping helper and as a bank choice; a choice that changes the bank calls setSelectedBank and
 * then sendAction. setSelectedBank alone repaints and syncs the mapped control without running the
 * action. Two geometries coexist: rectForBank divides the strip without gaps for hit testing,
 * while buttonDisplayRect applies the theme's inset and spacing.
 */
#include "panels/presets/PresetBankList.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "panels/presets/PresetFileDialogs.h"
#include "presets/PresetBank.h"
#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

namespace {

bool isMenuPress(const QMouseEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) return false;
    return event.button() == Qt::RightButton ||
           (event.button() == Qt::LeftButton && (event.modifiers() & Qt::ControlModifier));
}

}  // namespace

// The frame is set before the helper is made, so the helper gets the strip's frame.
PresetBankList::PresetBankList(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

PresetBankList::~PresetBankList() = default;

void PresetBankList::syncWithControlDefinition()
{
    // With 8 banks, bank 7 gives 7 / 7.99, about 0.876. That is slightly more than 7 / 8, so
    // multiplying by 8 and truncating yields 7 again and cannot slip to 6 through rounding.
    mappable_.controlMapHelper()->syncWithDouble(double(_selectedBank) / (double(_numBanks) - 0.01));
}

void PresetBankList::setSelectedBank(int index)
{
    if (index < 0 || index >= _numBanks || index == _selectedBank) return;
    _selectedBank = index;
    update();
    syncWithControlDefinition();
}

void PresetBankList::setNumBanks(int count)
{
    if (count == _numBanks) return;
    _numBanks = count;
    update();
}

bool PresetBankList::sendAction()
{
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

QRectF PresetBankList::rectForBank(int index) const
{
    const QRectF b = bounds();
    if (_numBanks <= 0) return b;
    // Neighbouring cells round their common edge from the same formula, so no gap or overlap
    // appears: 3 banks on a width of 100 have edges at 0, 33, 67 and 100.
    const double left = std::round(index * b.width() / _numBanks);
    const double right = std::round((index + 1) * b.width() / _numBanks);
    return QRectF(b.x() + left, b.y(), right - left, b.height());
}

int PresetBankList::bankAtPoint(const QPointF& point) const
{
    // QRectF::contains includes the edges, so a point on a shared edge matches two cells and the
    // lower index wins. A point outside the strip gives 0.
    for (int i = 0; i < _numBanks; ++i)
        if (rectForBank(i).contains(point)) return i;
    return 0;
}

QRectF PresetBankList::buttonDisplayRect(int index) const
{
    const double insetBy = themeBankListInset();
    const double spacing = themeBankListSpacing();
    const QRectF r = bounds().adjusted(insetBy, insetBy, -insetBy, -insetBy);
    if (_numBanks <= 0) return r;
    // With a width of 100, an inset of 2, a spacing of 4 and 4 banks, w is (96 - 12) / 4 = 21, and
    // bank 1 starts at 2 + 4 + 21 = 27.
    const double w = (r.width() - (_numBanks - 1) * spacing) / _numBanks;
    return QRectF(r.x() + index * spacing + index * w, r.y(), w, r.height());
}

void PresetBankList::mousePressEvent(QMouseEvent* event)
{
    if (isMenuPress(*event)) {
        if (std::unique_ptr<QMenu> menu = menuForEvent(*event)) menu->exec(event->globalPosition().toPoint());
        return;
    }
    if (mappable_.offerMouseDown(*event)) return;
    // The event position is in device coordinates and has to be converted first, because
    // bankAtPoint compares it with rectangles derived from bounds().
    const int cell = bankAtPoint(ViewCoordinates(size(), isFlipped()).fromDevice(event->position()));
    if (cell == _selectedBank) return;
    setSelectedBank(cell);
    sendAction();
}

void PresetBankList::mouseMoveEvent(QMouseEvent*)
{
    mappable_.offerMouseDragged();
}

void PresetBankList::mouseReleaseEvent(QMouseEvent*)
{
    mappable_.offerMouseUp();
}

void PresetBankList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawBankList(painter, *this);
    mappable_.drawControlState(painter);
}

std::unique_ptr<QMenu> PresetBankList::menuForEvent(const QMouseEvent& event)
{
    if (!isMenuPress(event)) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Import Preset Bank…"), this, [this] { onImportPresetBank(); });
    menu->addAction(QStringLiteral("Export Preset Bank…"), this, [this] { onExportPresetBank(); });
    return menu;
}

QString PresetBankList::bankFileExtension() const
{
    return _presetBank ? QString::fromStdString(presets::bankFileExtension(_presetBank->kind())) : QString();
}

void PresetBankList::onImportPresetBank()
{
    if (!_presetBank) return;
    const std::optional<QString> path =
        choosePresetFile(this, {PresetFileRequest::Mode::Open, bankFileExtension(), {}});
    if (!path) return;
    // The element given to eatXML refers into this document, which must stay alive until that call
    // returns.
    const std::unique_ptr<pugi::xml_document> document = openPresetImport(*path);
    if (!document || !document->document_element()) return;
    // A root that is not a bank is reported by the bank and changes nothing.
    _presetBank->eatXML(document->document_element());
    // The selected index is the same as before, but the bank's content may be new, so the action
    // runs here too.
    sendAction();
}

void PresetBankList::onExportPresetBank()
{
    if (!_presetBank) return;
    // The suggested name counts from 1: index 0 becomes Bank 1.
    const QString name = QStringLiteral("Bank %1").arg(_selectedBank + 1);
    const std::optional<QString> path =
        choosePresetFile(this, {PresetFileRequest::Mode::Save, bankFileExtension(), name});
    if (path) presets::writeBankFile(*_presetBank, path->toStdString());  // a failure is logged
}

}  // namespace prasket
