#include "ui/NSCustomPopUpButton.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/UIThemeManager.h"

namespace prasket {

std::optional<QString> NSCustomPopUpButtonCell::mappedTitleForTag(int32_t tag) const
{
    const auto found = _itemTitleMap.find(tag);
    if (found == _itemTitleMap.end()) return std::nullopt;
    return found->second;
}

// The frame is set before the helper is made, so the helper gets the button's frame.
NSCustomPopUpButton::NSCustomPopUpButton(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

NSCustomPopUpButton::~NSCustomPopUpButton() = default;

void NSCustomPopUpButton::addItem(const QString& title, int32_t tag)
{
    _items.push_back({title, tag, false});
    if (_selectedIndex < 0) _selectedIndex = numberOfItems() - 1;
    update();
}

void NSCustomPopUpButton::addSeparator()
{
    _items.push_back({QString(), 0, true});
}

void NSCustomPopUpButton::removeAllItems()
{
    _items.clear();
    _selectedIndex = -1;
    update();
}

void NSCustomPopUpButton::selectItemAtIndex(int index)
{
    const bool inside = index >= 0 && index < numberOfItems();
    // A separator is never the selection: the current one stays.
    if (inside && _items[static_cast<size_t>(index)].isSeparator) return;
    const int selected = inside ? index : -1;
    if (selected == _selectedIndex) return;
    _selectedIndex = selected;
    update();
}

bool NSCustomPopUpButton::selectItemWithTag(int32_t tag)
{
    for (int i = 0; i < numberOfItems(); ++i) {
        const PopUpItem& item = _items[static_cast<size_t>(i)];
        if (!item.isSeparator && item.tag == tag) {
            selectItemAtIndex(i);
            return true;
        }
    }
    return false;
}

std::optional<int32_t> NSCustomPopUpButton::selectedTag() const
{
    if (_selectedIndex < 0) return std::nullopt;
    return _items[static_cast<size_t>(_selectedIndex)].tag;
}

QString NSCustomPopUpButton::titleOfSelectedItem() const
{
    if (_selectedIndex < 0) return QString();
    return _items[static_cast<size_t>(_selectedIndex)].title;
}

QString NSCustomPopUpButton::displayTitle() const
{
    QString title = titleOfSelectedItem();
    if (const std::optional<int32_t> tag = selectedTag()) {
        if (std::optional<QString> mapped = _cell.mappedTitleForTag(*tag)) title = *mapped;
    }
    if (_cell.isAbbreviated()) title = title.left(1);
    return title;
}

QFont NSCustomPopUpButton::titleFont(const QFont& themeFont) const
{
    if (!_cell.shrinksTitleToFit()) return themeFont;
    const QString title = displayTitle();
    QFont font = themeFont;
    while (font.pixelSize() > kSmallestTitleSize && QFontMetricsF(font).horizontalAdvance(title) > titleRoom())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void NSCustomPopUpButton::setAbbreviated(bool abbreviated)
{
    _cell.setAbbreviated(abbreviated);
    update();
}

void NSCustomPopUpButton::setRecessed(bool recessed)
{
    _cell.setRecessed(recessed);
    update();
}

void NSCustomPopUpButton::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

double NSCustomPopUpButton::normalisedValue() const
{
    const int count = numberOfItems();
    if (count < 2) return 0.0;
    return static_cast<double>(_selectedIndex) / static_cast<double>(count - 1);
}

void NSCustomPopUpButton::setNormalisedValue(double value)
{
    const int count = numberOfItems();
    int index = 0;
    if (count >= 2) {
        // Truncated: the last item is reached only at 1. Out-of-range values take the
        // nearer end rather than an index outside the items.
        index = static_cast<int>(std::clamp(std::trunc((count - 1) * value), 0.0, static_cast<double>(count - 1)));
    }
    if (index != _selectedIndex && count > 0) selectItemAtIndex(index);
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(value);
}

bool NSCustomPopUpButton::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(normalisedValue());
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

void NSCustomPopUpButton::chooseItemAtIndex(int index)
{
    selectItemAtIndex(index);
    sendAction();
}

void NSCustomPopUpButton::showMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < numberOfItems(); ++i) {
        const PopUpItem& item = _items[static_cast<size_t>(i)];
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        action->setChecked(i == _selectedIndex);
        if (_cell.disabledTitles() && _cell.disabledTitles()->contains(item.title)) action->setEnabled(false);
        QObject::connect(action, &QAction::triggered, this, [this, i] { chooseItemAtIndex(i); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void NSCustomPopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    if (!_enabled || event->button() != Qt::LeftButton || _items.empty()) return;
    showMenu();
}

void NSCustomPopUpButton::mouseMoveEvent(QMouseEvent*)
{
    mappable_.offerMouseDragged();
}

void NSCustomPopUpButton::mouseReleaseEvent(QMouseEvent*)
{
    mappable_.offerMouseUp();
}

void NSCustomPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawPopUpButton(painter, *this);
    mappable_.drawControlState(painter);
}

}  // namespace prasket
