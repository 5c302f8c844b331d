/*
 * Implements frameless panels that draw their own background and carry neighbouring windows along.
 * PanelSnap holds the geometry, which finds windows lying close together and lines them up. A
 * panel watches its registered children through an event filter; when one moves or changes size,
 * updateSnapForWindow puts it on the snapped list or takes it off, and setFrame later moves the
 * listed ones with the panel. HUDWindowHorizontal also pulls a close child into line, while
 * BorderlessWindow only records it. The snapping and constraining work on frames with y up, and
 * flipFrame converts from and to Qt's geometry.
 */
#include "ui/PanelWindow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/ControlMapHelper.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace PanelSnap {

namespace {

// Growing by 8 and cutting areas 16 thick makes each area straddle its window edge, 8 points
// outside and 8 inside. Facing edges therefore catch each other while the gap is under 16 points.
constexpr double kGrow = 8.0;
constexpr double kArea = 16.0;
constexpr double kScreenInset = 36.0;

// The pairs (parent's area, child's area) in the order they are tried.
constexpr std::pair<int, int> kSnapPairs[] = {
    {BottomLeft, TopLeft}, {BottomRight, TopRight}, {TopLeft, BottomLeft}, {TopRight, BottomRight},
    {TopEdge, BottomEdge}, {LeftEdge, RightEdge},   {BottomEdge, TopEdge}, {RightEdge, LeftEdge},
};

}  // namespace

// Mirrors a frame about y = 0 and is its own inverse: y 100 with height 50 becomes -150, and a
// second call gives 100 again. In a flipped frame y() is the lower edge on screen, although QRectF
// still calls it top.
QRectF flipFrame(const QRectF& frame)
{
    return QRectF(frame.x(), -frame.y() - frame.height(), frame.width(), frame.height());
}

// Returns the corner square or edge strip of a y-up frame. For a frame at (100, 100) of 200 by 50,
// the grown frame is (92, 92) of 216 by 66, BottomLeft is the 16-point square at (92, 92) and
// TopEdge is the strip at (92, 142), 216 wide. An unknown kind gives the whole grown frame.
QRectF calculateSnapRect(const QRectF& frame, int kind)
{
    const QRectF g = frame.adjusted(-kGrow, -kGrow, kGrow, kGrow);
    const double right = g.x() + g.width() - kArea;
    const double top = g.y() + g.height() - kArea;
    switch (kind) {
        case BottomLeft:
            return QRectF(g.x(), g.y(), kArea, kArea);
        case BottomRight:
            return QRectF(right, g.y(), kArea, kArea);
        case TopLeft:
            return QRectF(g.x(), top, kArea, kArea);
        case TopRight:
            return QRectF(right, top, kArea, kArea);
        case TopEdge:
            return QRectF(g.x(), top, g.width(), kArea);
        case LeftEdge:
            return QRectF(g.x(), g.y(), kArea, g.height());
        case RightEdge:
            return QRectF(right, g.y(), kArea, g.height());
        case BottomEdge:
            return QRectF(g.x(), g.y(), g.width(), kArea);
        default:
            return g;
    }
}

// Compares strictly, so areas that merely touch do not meet.
bool areasMeet(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return w > 0.0 && h > 0.0;
}

// Moves the child without changing its size. Areas of equal size, as two corners are, are laid
// exactly over each other; strips of different length align only across the strip, so the child
// keeps its place along the edge. A child whose top is at -5 under a parent whose bottom is at 0
// has its strip at -13 against the parent's -8, and moves up by 5 until the edges touch.
QRectF snapFrame(const QRectF& child, const QRectF& parentArea, const QRectF& childArea)
{
    if (parentArea.size() == childArea.size()) return child.translated(parentArea.topLeft() - childArea.topLeft());
    if (parentArea.width() > parentArea.height()) return child.translated(0, parentArea.y() - childArea.y());
    return child.translated(parentArea.x() - childArea.x(), 0);
}

QRectF calculateSnappedRectForFrame(const QRectF& child, const QRectF& parent, bool* snapped)
{
    // The first pair that meets wins. Corners stand before edges in the table because the edge
    // strips usually meet there too, and an edge match would align only one axis.
    for (const auto& [parentKind, childKind] : kSnapPairs) {
        const QRectF parentArea = calculateSnapRect(parent, parentKind);
        const QRectF childArea = calculateSnapRect(child, childKind);
        if (areasMeet(parentArea, childArea)) {
            if (snapped) *snapped = true;
            return snapFrame(child, parentArea, childArea);
        }
    }
    if (snapped) *snapped = false;
    return child;
}

// Keeps at least 36 points of a window within reach, or all of it if it is smaller, by moving it
// and never resizing it. On a screen starting at x 0, a window whose right edge has gone to 10 is
// moved until that edge is at 36.
QRectF constrainFrameRect(const QRectF& frame, const QRectF& screen)
{
    const QRectF s = screen.adjusted(kScreenInset, kScreenInset, -kScreenInset, -kScreenInset);
    QRectF f = frame;
    if (f.y() + f.height() < s.y()) f.moveTop(s.y() - f.height());
    if (f.y() > s.y() + s.height()) f.moveTop(s.y() + s.height());
    if (f.x() + f.width() < s.x()) f.moveLeft(s.x() - f.width());
    if (f.x() > s.x() + s.width()) f.moveLeft(s.x() + s.width());
    return f;
}

}  // namespace PanelSnap

namespace {

// One handler serves all panels. Being a local static, it is constructed on first use, whatever
// the order in which other statics are initialised.
std::function<void(QWidget*)>& hideWindowAction()
{
    static std::function<void(QWidget*)> action;
    return action;
}

std::function<void(NSCustomButton*)>& toggleFloatingWindowsAction()
{
    static std::function<void(NSCustomButton*)> action;
    return action;
}

bool contains(const std::vector<QPointer<QWidget>>& windows, const QWidget* window)
{
    return std::any_of(windows.begin(), windows.end(), [window](const auto& w) { return w == window; });
}

QRectF upFrame(const QWidget* window)
{
    return PanelSnap::flipFrame(QRectF(window->geometry()));
}

constexpr uint32_t kCloseGlyph = 30;
constexpr uint32_t kPinGlyph = 32;

// A title-bar widget: the themed button with the glyph, sub-type 1.
NSCustomButton* makeWidget(const QRect& frame, uint32_t glyph, QWidget* parent)
{
    auto* button = new NSCustomButton(frame, parent);
    button->setCBType(glyph);
    button->setCBSubType(1);
    // Clicking a title-bar widget must not take the keyboard focus from the control that has it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

void PanelWindow::setHideWindowAction(std::function<void(QWidget*)> action)
{
    hideWindowAction() = std::move(action);
}

void PanelWindow::setToggleFloatingWindowsAction(std::function<void(NSCustomButton*)> action)
{
    toggleFloatingWindowsAction() = std::move(action);
}

namespace {

bool& floatingWindowsState()
{
    static bool floating = false;
    return floating;
}

}  // namespace

void PanelWindow::setFloatingWindows(bool floating)
{
    // The state is stored as well as shown, so that a pin added later starts with the right one.
    floatingWindowsState() = floating;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<PanelWindow*>(window); panel && panel->_pinButton)
            panel->_pinButton->setState(floating ? 1 : 0);
}

bool PanelWindow::floatingWindows()
{
    return floatingWindowsState();
}

// No background is drawn here: while the base constructor runs, the derived sizedHUDBackground
// cannot be reached. Each derived constructor calls refreshBackground itself.
PanelWindow::PanelWindow(const QRect& contentRect, bool resizable)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // Lets the pixels that the background image leaves transparent show what lies behind the
    // window.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(contentRect);
    _customContentView = new CustomNSContentView(this);
    _customContentView->setResizable(resizable);
    _customContentView->setGeometry(rect());
}

PanelWindow::~PanelWindow()
{
    // Children can outlive the panel, which only holds guarded pointers to them; those already
    // deleted are null.
    for (const auto& child : _childWindows)
        if (child) child->removeEventFilter(this);
}

void PanelWindow::setHasDoubleTitleBar(bool hasDoubleTitleBar)
{
    if (hasDoubleTitleBar == _hasDoubleTitleBar) return;
    _hasDoubleTitleBar = hasDoubleTitleBar;
    refreshBackground();
}

void PanelWindow::addCloseWidget()
{
    // A second call replaces the widget instead of stacking another on top.
    delete _closeButton;
    _closeButton = makeWidget(closeFrame(), kCloseGlyph, _customContentView);
    // Capturing this is sound because the button belongs to the content view, which is deleted
    // with the panel.
    _closeButton->setAction(
        ActionObject<NSCustomButton>::actionObject([this](NSCustomButton* sender) { onClose(sender); }));
    _closeButton->show();
}

void PanelWindow::addPinWidget()
{
    delete _pinButton;
    _pinButton = makeWidget(pinFrame(), kPinGlyph, _customContentView);
    // Shows whether the panels float, and can be mapped to a MIDI control.
    _pinButton->setState(floatingWindows() ? 1 : 0);
    _pinButton->setControlKey("FXWindowFloat");
    _pinButton->setAction(ActionObject<NSCustomButton>::actionObject([](NSCustomButton* sender) {
        // The handler is looked up at the click, so it may be installed after the panels are
        // built; with none set, nothing is called.
        if (toggleFloatingWindowsAction()) toggleFloatingWindowsAction()(sender);
    }));
    _pinButton->show();
}

void PanelWindow::onClose(NSCustomButton* sender)
{
    // A momentary widget: it does not stay on.
    if (sender == _closeButton) _closeButton->setState(0);
    // The panel is hidden before the handler runs, so the handler finds it already closed.
    hide();
    if (hideWindowAction()) hideWindowAction()(this);
}

// Renders the background once into an image that paintEvent merely copies. Whatever changes the
// look of the panel has to call this, or the old picture stays.
void PanelWindow::refreshBackground()
{
    _background = sizedHUDBackground();
    update();
}

void PanelWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, _background);
}

void PanelWindow::resizeEvent(QResizeEvent*)
{
    _customContentView->setGeometry(rect());
    // The pin stays at the top right as the window's width changes.
    if (_pinButton) _pinButton->setGeometry(pinFrame());
    refreshBackground();
}

// Offers the key to one receiver after another: control learning first, then the forwarder, then
// the event window, but only if the forwarder has no interface. A key none of them gets falls to
// QWidget.
void PanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (ControlMapHelperManager::learnKeyPressed(*event, QCursor::pos())) return;
    if (_keyForwarder.keyPressed(*event)) return;
    if (_eventWindow && !_keyForwarder.hasInterface()) {
        QCoreApplication::sendEvent(_eventWindow, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::changeEvent(QEvent* event)
{
    // Activating the panel can bring it in front of its children, so they are raised again; losing
    // activation changes nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) raiseChildWindows();
    QWidget::changeEvent(event);
}

void PanelWindow::raiseChildWindows()
{
    for (const auto& child : childWindows())
        if (child && child->isVisible()) child->raise();
}

// Applies the resize callback, the minimum size and the screen limits in that order, then moves
// the snapped children by what the panel really did. The limits come last because they depend on
// the final size.
void PanelWindow::setFrame(const QRect& requested)
{
    QRectF f = PanelSnap::flipFrame(QRectF(requested));  // y up from here on
    const QSize minimum = minimumSize();
    if (_willResize) {
        const QSize answer = _willResize(requested.size());
        const double w = std::max(answer.width(), minimum.width());
        const double h = std::max(answer.height(), minimum.height());
        // With y up, y() is the bottom edge: a frame at 100 with height 200 has its top at 300,
        // and growing to 250 needs y 50 to keep it there.
        f.moveTop(f.y() + (f.height() - h));  // the top edge stays
        f.setSize(QSizeF(w, h));
    }
    if (minimum.width() > f.width()) f.setWidth(minimum.width());
    if (minimum.height() > f.height()) f.setHeight(minimum.height());  // the bottom edge stays
    if (const QScreen* screen = this->screen())
        f = PanelSnap::constrainFrameRect(f, PanelSnap::flipFrame(QRectF(screen->geometry())));

    // Read before setGeometry, because the children's shift is the difference between the old and
    // new frames.
    const QRect oldFrame = geometry();
    const QRect newFrame = PanelSnap::flipFrame(f).toRect();
    setGeometry(newFrame);
    const std::vector<QPointer<QWidget>> snapped = snappedWindows();
    if (snapped.empty()) return;
    // Moving a child sends events back to eventFilter. Without this flag each would be checked
    // against a group that is only half moved, and could be pulled elsewhere or dropped from the
    // list.
    _movingSnappedChildren = true;
    // Children keep their place relative to the window's bottom-left corner, so those below a
    // window follow its bottom edge when it grows.
    const QPoint moved(newFrame.left() - oldFrame.left(), newFrame.bottom() - oldFrame.bottom());
    const int grown = newFrame.width() - oldFrame.width();
    for (const auto& child : snapped) {
        QRect frame = child->geometry().translated(moved);
        // A registered resize window takes over the change in width: a panel going from 300 to 340
        // makes it 40 wider.
        if (contains(_resizeWindows, child)) frame.setWidth(frame.width() + grown);
        child->setGeometry(frame);
    }
    _movingSnappedChildren = false;
}

// Ignores null and repeated windows. A new child is tested at once, so one already lying close
// snaps without having to move first.
void PanelWindow::addChildWindow(QWidget* child)
{
    if (!child || contains(_childWindows, child)) return;
    _childWindows.emplace_back(child);
    child->installEventFilter(this);
    updateSnapForWindow(child);
}

// Registering here is not enough to follow the panel's width: setFrame widens only windows that
// are also snapped.
void PanelWindow::addResizeWindow(QWidget* child)
{
    if (child && !contains(_resizeWindows, child)) _resizeWindows.emplace_back(child);
}

bool PanelWindow::isSnapped(const QWidget* child) const
{
    return child && contains(_snappedWindows, child);
}

// Returns a copy without deleted windows, so callers can loop over it while the member list
// changes.
std::vector<QPointer<QWidget>> PanelWindow::snappedWindows() const
{
    std::vector<QPointer<QWidget>> alive;
    for (const auto& window : _snappedWindows)
        if (window) alive.push_back(window);
    return alive;
}

void PanelWindow::addSnapped(QWidget* child)
{
    if (!contains(_snappedWindows, child)) _snappedWindows.emplace_back(child);
}

void PanelWindow::removeSnapped(const QWidget* child)
{
    // Also clears out entries whose window has since been deleted.
    std::erase_if(_snappedWindows, [child](const auto& w) { return w == child || !w; });
}

// Only observes: the event still reaches the child, as QWidget's own filter returns false.
bool PanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !_movingSnappedChildren) {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child && contains(_childWindows, child)) updateSnapForWindow(child);
    }
    return QWidget::eventFilter(watched, event);
}

HUDWindowHorizontal::HUDWindowHorizontal(const QRect& contentRect, bool resizable) : PanelWindow(contentRect, resizable)
{
    setHasDoubleTitleBar(true);
    // The setter above redraws only if the flag changes, so this call makes sure there is a first
    // background.
    refreshBackground();
    addCloseWidget();
}

void HUDWindowHorizontal::setHasSquareRight(bool hasSquareRight)
{
    if (hasSquareRight == _hasSquareRight) return;
    _hasSquareRight = hasSquareRight;
    refreshBackground();
}

void HUDWindowHorizontal::setTitlebarVisible(bool visible)
{
    if (visible == _titleBarVisible) return;
    _titleBarVisible = visible;
    if (_closeButton) _closeButton->setVisible(visible);
    refreshBackground();
}

void HUDWindowHorizontal::setAutohideTitlebar(bool autohide)
{
    if (autohide == _autohideTitlebar) return;
    _autohideTitlebar = autohide;
    // Hidden until the mouse enters. Switched off, the title bar comes back: left hidden, the
    // panel would have lost its title and close widget with nothing left to bring them back.
    setTitlebarVisible(!autohide);
}

void HUDWindowHorizontal::setTitle(const QString& title)
{
    // The title has to be stored first, since the refresh hands this window to the theme for
    // drawing.
    setWindowTitle(title);
    refreshBackground();
}

void HUDWindowHorizontal::enterEvent(QEnterEvent* event)
{
    if (_autohideTitlebar) setTitlebarVisible(true);
    PanelWindow::enterEvent(event);
}

void HUDWindowHorizontal::leaveEvent(QEvent* event)
{
    if (_autohideTitlebar) setTitlebarVisible(false);
    PanelWindow::leaveEvent(event);
}

QImage HUDWindowHorizontal::sizedHUDBackground() const
{
    // A window of zero width or height would give a null image, which QPainter cannot draw on; it
    // gets at least one pixel each way.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    UITheme* theme = UIThemeManager::theme();
    image.fill(theme ? Qt::transparent : Qt::black);
    if (theme) {
        QPainter painter(&image);
        theme->drawWindow(painter, *this);
    }
    return image;
}

// A child may attach to the panel or to a sibling already snapped, which lets windows form chains.
// The child is skipped among the siblings, since it may be on the list itself.
bool HUDWindowHorizontal::canSnapWindow(const QWidget* child) const
{
    if (!child) return false;
    bool snapped = false;
    PanelSnap::calculateSnappedRectForFrame(upFrame(child), upFrame(this), &snapped);
    if (snapped) return true;
    for (const auto& sibling : snappedWindows()) {
        if (sibling == child) continue;
        PanelSnap::calculateSnappedRectForFrame(upFrame(child), upFrame(sibling), &snapped);
        if (snapped) return true;
    }
    return false;
}

// Tries the panel and each snapped sibling and takes the smallest move, adding the x and y shifts.
// If the panel would shift the child by 12 and a sibling by 5, the sibling wins; on a tie the
// earlier candidate stays.
void HUDWindowHorizontal::repositionSnappedWindow(QWidget* child)
{
    const QRectF current = upFrame(child);
    auto distance = [&current](const QRectF& to) {
        return std::abs(to.x() - current.x()) + std::abs(to.y() - current.y());
    };
    bool snapped = false;
    QRectF best = PanelSnap::calculateSnappedRectForFrame(current, upFrame(this), &snapped);
    // When the panel itself is out of reach, the huge distance lets the first sibling in reach
    // win.
    double bestDistance = snapped ? distance(best) : std::numeric_limits<float>::max();
    for (const auto& sibling : snappedWindows()) {
        if (sibling == child) continue;
        const QRectF candidate = PanelSnap::calculateSnappedRectForFrame(current, upFrame(sibling), &snapped);
        if (snapped && distance(candidate) < bestDistance) {
            best = candidate;
            bestDistance = distance(candidate);
        }
    }
    const QRect target = PanelSnap::flipFrame(best).toRect();
    // Setting the geometry leads back here through eventFilter; the comparison ends that loop once
    // the child lies at its target.
    if (target != child->geometry()) child->setGeometry(target);
}

void HUDWindowHorizontal::updateSnapForWindow(QWidget* child)
{
    if (!child) return;
    if (canSnapWindow(child)) {
        // A hidden panel pulls nothing and leaves the list as it is; showEvent tests the children
        // again.
        if (!isVisible()) return;
        addSnapped(child);
        repositionSnappedWindow(child);
    } else {
        removeSnapped(child);
    }
}

void HUDWindowHorizontal::updateSnaps()
{
    // Children may be released while registered; the guarded list skips them.
    for (const QPointer<QWidget>& child : childWindows())
        if (child) updateSnapForWindow(child);
}

void HUDWindowHorizontal::showEvent(QShowEvent* event)
{
    // Catches up with children that were added or moved while the panel was hidden.
    PanelWindow::showEvent(event);
    updateSnaps();
}

BorderlessWindow::BorderlessWindow(const QRect& contentRect, bool resizable) : PanelWindow(contentRect, resizable)
{
    refreshBackground();
}

QImage BorderlessWindow::sizedHUDBackground() const
{
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Works on Qt's y-down geometry directly, because overlap is the same either way up. A gap of 7
// points counts as near and one of 8 does not; a child lying over the window counts too.
bool BorderlessWindow::canSnapWindow(const QWidget* child) const
{
    if (!child) return false;
    const QRectF frame = QRectF(child->geometry());
    auto near = [&frame](const QWidget* window) {
        return PanelSnap::areasMeet(frame, QRectF(window->geometry()).adjusted(-8, -8, 8, 8));
    };
    if (near(this)) return true;
    for (const auto& sibling : snappedWindows())
        if (sibling != child && near(sibling)) return true;
    return false;
}

// Only keeps the list, so the child stays where the user put it, and unlike the HUD panel it does
// so while hidden as well.
void BorderlessWindow::updateSnapForWindow(QWidget* child)
{
    if (!child) return;
    if (canSnapWindow(child))
        addSnapped(child);
    else
        removeSnapped(child);
}

}  // namespace prasket
