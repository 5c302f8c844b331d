/*
 * Implements a titled panel whose name can be edited in place, and a tab strip that switches the
 * views inside such a panel. Painting is left to the current theme, which is handed the widget to
 * read its state from. Clicks on tabs, control values and the stored default all pass through
 * setTab, which changes the selection and then updates the box, the user default and the bound
 * control. Mouse points are converted from Qt's downward y to the views' upward y before hit
 * testing.
 */
#include "ui/RoundedBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "platform/UserDefaults.h"
#include "ui/ColorManager.h"
#include "ui/CustomLabel.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

RoundedBox::RoundedBox(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

RoundedBox::~RoundedBox() = default;

void RoundedBox::setTitle(const QString& title)
{
    _title = title;
    update();
}

void RoundedBox::setTopRightColor(const QColor& color)
{
    if (color == _topRightColor) return;
    _topRightColor = color;
    update();
}

QRectF RoundedBox::editIconRect() const
{
    const QRectF t = titleRect();
    // In a box 200 wide and 100 high the strip is (0, 82, 200, 18), its right-hand square (182,
    // 82, 18, 18), and the inset leaves a 13-point square at (184.5, 84.5).
    return QRectF(t.x() + t.width() - t.height(), t.y(), t.height(), t.height()).adjusted(2.5, 2.5, -2.5, -2.5);
}

void RoundedBox::removeEditView()
{
    if (!_isEditing) return;
    // Deletion is deferred because onEdit, the callback given to the field, ends here, and the
    // field may still be running.
    if (_editField) _editField->deleteLater();
    _editField = nullptr;
    _isEditing = false;
}

void RoundedBox::doAction()
{
    if (_actionObject) _actionObject->performActionWithObject(this);
}

void RoundedBox::onEdit()
{
    // removeEditView clears this pointer at once, so a second confirmation arriving before the
    // deferred deletion does nothing.
    if (!_editField) return;
    const QString name = _editField->text().trimmed();
    // A blank name keeps the old title and runs no action, but the editor still closes. The title
    // is set first so that the action sees the new name.
    if (!name.isEmpty()) {
        setTitle(name);
        doAction();
    }
    removeEditView();
}

void RoundedBox::openEditView()
{
    _isEditing = true;
    // The child field is placed in Qt's own coordinates, so the y-up title strip is converted
    // first.
    _editField = CustomTextField::openInlineEditor(
        this, ViewCoordinates(size(), isFlipped()).toDevice(titleRect()).toRect(), _title, [this] { onEdit(); });
}

QPointF RoundedBox::viewPoint(const QMouseEvent& event) const
{
    return ViewCoordinates(size(), isFlipped()).fromDevice(event.position());
}

void RoundedBox::mousePressEvent(QMouseEvent* event)
{
    // A press that reaches the box drops an open editor without applying its text.
    removeEditView();
    if (_canEditTitle && editIconRect().contains(viewPoint(*event))) {
        openEditView();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RoundedBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    removeEditView();
    const QPointF point = viewPoint(*event);
    if (_canEditTitle && (titleRect().contains(point) || editIconRect().contains(point))) {
        openEditView();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawBox(painter, *this);
}

// The frame is set before the helper is made, so the helper gets the strip's frame.
RoundedTabs::RoundedTabs(const QRect& frame, QWidget* parent) : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

RoundedTabs::~RoundedTabs() = default;

platform::UserDefaults& RoundedTabs::userDefaults() const
{
    return userDefaults_ ? *userDefaults_ : platform::UserDefaults::standardUserDefaults();
}

QWidget* RoundedTabs::currentView() const
{
    // The list holds guarded pointers, so a view deleted elsewhere also gives null here.
    return _currentTab < _views.size() ? _views[_currentTab].data() : nullptr;
}

std::optional<QString> RoundedTabs::currentTitle() const
{
    if (_currentTab >= static_cast<uint32_t>(_titles.size())) return std::nullopt;
    return _titles[static_cast<qsizetype>(_currentTab)];
}

std::optional<QString> RoundedTabs::labelForTab(int index) const
{
    if (index < 0 || index >= _labels.size()) return std::nullopt;
    return _labels[index];
}

QColor RoundedTabs::selectedTabColor() const
{
    return ColorManager::getColor(1);
}

QColor RoundedTabs::tabColor() const
{
    return theme_detail::blendColor(selectedTabColor(), ColorManager::getColor(0), 0.5);
}

void RoundedTabs::setBox(RoundedBox* box)
{
    if (box == _box) return;
    _box = box;
    updateBox();
    update();
}

void RoundedTabs::addView(QWidget* view)
{
    if (!view) return;
    _views.emplace_back(view);
    _numTabs = static_cast<uint32_t>(_views.size());
    // Only this line gives a view its parent; setBox does not move views added earlier, so the box
    // should be set before the views are added.
    if (_box) view->setParent(_box);
    updateBox();
}

void RoundedTabs::updateBox()
{
    if (!_box) return;
    for (uint32_t i = 0; i < _views.size(); ++i) {
        QWidget* view = _views[i];
        if (!view) continue;
        if (i == _currentTab) {
            // isHidden tests the view's own state. isVisible would also be false for a shown view
            // whose window is not on screen yet.
            if (view->isHidden()) view->show();
        } else if (!view->isHidden()) {
            view->hide();
        }
    }
    // Tab 0 sits at the top of the strip, so the box's top right colour depends on whether that
    // tab is the selected one.
    _box->setTopRightColor(_currentTab == 0 ? selectedTabColor() : tabColor());
    // A tab without a title leaves the box's previous title in place.
    if (const std::optional<QString> title = currentTitle()) _box->setTitle(*title);
}

QRectF RoundedTabs::tabRect(int index) const
{
    const QRectF r = bounds().adjusted(0, 1, 0, -1);
    const double s = r.width() - 2;
    // A strip 20 wide and 100 high gives s = 18: tab 0 starts at y = 81 and tab 1 at y = 62, which
    // leaves a one-point gap between them.
    return QRectF(r.x(), r.y() + r.height() - s - index * (s + 1), s + 1, s);
}

void RoundedTabs::setTab(uint32_t tab)
{
    // An unchanged or out-of-range tab returns before anything is redrawn, stored or sent to the
    // control.
    if (tab >= _numTabs || tab == _currentTab) return;
    _currentTab = tab;
    update();
    updateBox();
    if (!_currentTabUserDefaultKey.empty()) userDefaults().setInteger(tab, _currentTabUserDefaultKey);
    // With four tabs, tab 2 writes 0.5 and the last tab writes 0.75, so the value stays below 1.
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(double(tab) / double(_numTabs));
}

void RoundedTabs::updateWithDouble(double value)
{
    // NaN fails both comparisons below and would otherwise select the last tab.
    if (_numTabs == 0 || std::isnan(value)) return;
    // With four tabs, 0.6 gives floor(2.4) = 2, while 1.0 gives 4, which is past the end and
    // becomes tab 3.
    const double tab = std::floor(_numTabs * value);
    // Negative values count as beyond the tabs, as an unsigned number would.
    setTab(tab >= 0 && tab < _numTabs ? static_cast<uint32_t>(tab) : _numTabs - 1);
}

void RoundedTabs::setUserDefaultKey(const std::string& key)
{
    if (key == _currentTabUserDefaultKey) return;
    _currentTabUserDefaultKey = key;
    if (key.empty()) return;
    const long stored = userDefaults().integerForKey(key);
    // The stored tab is checked against the views added so far, so the views must be added before
    // the key is set or the stored tab is ignored.
    if (stored >= 0 && stored < static_cast<long>(_numTabs)) setTab(static_cast<uint32_t>(stored));
}

void RoundedTabs::mousePressEvent(QMouseEvent* event)
{
    // The control mapping gets the press first; if it takes it, the tab stays as it is.
    if (mappable_.offerMouseDown(*event)) return;
    const QPointF point = ViewCoordinates(size(), isFlipped()).fromDevice(event->position());
    int hit = -1;
    for (uint32_t i = 0; i < _numTabs; ++i) {
        if (tabRect(static_cast<int>(i)).contains(point)) hit = static_cast<int>(i);
    }
    if (hit < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Remembers that this press hit a tab, so the moves and the release that follow are not passed
    // to the base class. The release clears it.
    _handledEvent = true;
    setTab(static_cast<uint32_t>(hit));
}

void RoundedTabs::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    if (!_handledEvent) QWidget::mouseMoveEvent(event);
}

void RoundedTabs::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (!_handledEvent) QWidget::mouseReleaseEvent(event);
    _handledEvent = false;
}

void RoundedTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawTabs(painter, *this);
    // Drawn after the tabs so that the mapping state lies on top of them.
    mappable_.drawControlState(painter);
}

}  // namespace prasket
