/*
 * Shows a deck or output preview as a plain fill with a title until a native GL window, laid over
 * the widget, has a picture to show. openGLContext makes that window on first use, and the move,
 * resize, show and hide handlers then keep it matched to the widget. Mouse events are offered to
 * the control mapping first, and file drags are judged by acceptsDrag before performDrop hands
 * them on. The background window at the end only fills itself with one theme color.
 */
#include "ui/PreviewView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

#include "media/MediaSource.h"
#include "ui/ColorManager.h"
#include "ui/DropViews.h"
#include "ui/PreviewGLSurface.h"
#include "ui/UIFonts.h"

namespace prasket {

namespace {

constexpr ColorID kPreviewBackground = 31;
constexpr ColorID kBackground = 0;

}  // namespace

PreviewView::PreviewView(QWidget* parent) : QWidget(parent), _mappable(this)
{
    // Qt no longer erases the widget before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PreviewView::~PreviewView()
{
    // The renderer may keep the context: it stops drawing before the window goes.
    if (_glContext) _glContext->setSurface(nullptr);
    delete _glWindow.data();
}

std::shared_ptr<PreviewGLContext> PreviewView::openGLContext(QOpenGLContext* shareContext,
                                                             platform::DisplayLock* displayLock)
{
    // Later calls return the first context and ignore their arguments.
    if (_glContext) return _glContext;
    QWidget* top = window();
    top->winId();  // the child needs the top-level's native window
    _glWindow = new PreviewGLWindow(top->windowHandle(), this);
    _glWindow->setDisplayLock(displayLock);
    placeGLWindow();
    _glContext = std::make_shared<PreviewGLContext>(shareContext, displayLock);
    // Attached last, once the window has its lock and its place. setSurface takes the display lock
    // itself, so the caller must not hold it.
    _glContext->setSurface(_glWindow);
    return _glContext;
}

QSize PreviewView::previewPixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    // Rounded to device pixels: 101 × 75 at a ratio of 1.5 gives 152 × 113.
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void PreviewView::placeGLWindow()
{
    if (!_glWindow) return;
    // A child window's geometry is relative to its top-level window, not to the view's direct
    // parent.
    _glWindow->setGeometry(QRect(mapTo(window(), QPoint(0, 0)), size()));
}

void PreviewView::setBackgroundColor(const std::optional<QColor>& color)
{
    _backgroundColor = color;
    update();
}

void PreviewView::setTitle(const QString& title)
{
    _title = title;
    update();
}

void PreviewView::setDeck(std::function<void(const std::string&)> loadMedia)
{
    _deck = std::move(loadMedia);
    // Drops are switched on only for a non-empty function, and performDrop tests it again.
    if (_deck) setAcceptDrops(true);
}

void PreviewView::setFXManager(std::function<bool(const std::string&)> writeEffectSettingFor)
{
    _fxManager = std::move(writeEffectSettingFor);
}

void PreviewView::setControlKey(const std::string& key)
{
    _mappable.setControlKey(key);
}

QColor PreviewView::fillColor() const
{
    return _backgroundColor ? *_backgroundColor : ColorManager::getColor(kPreviewBackground);
}

// The point is in the parent's coordinates. The corner square ends at this view's right edge but
// at the parent's bottom, so a view that stops higher up covers only part of it, or none.
bool PreviewView::passesThrough(const QPoint& point) const
{
    if (!_ignoresCorner || !parentWidget()) return false;
    const int right = geometry().left() + width();
    const int bottom = parentWidget()->height();
    return point.x() >= right - kCornerSize && point.x() < right && point.y() >= bottom - kCornerSize &&
           point.y() < bottom;
}

bool PreviewView::acceptsDrag(const QStringList& paths) const
{
    if (paths.size() == 1) return MediaSource::canCreateMediaSourceWithFile(paths.front().toStdString());
    // One usable file among several is enough here; performDrop skips the others.
    if (paths.size() > 1 && _fxManager)
        return std::any_of(paths.begin(), paths.end(), [](const QString& path) {
            return MediaSource::canCreateMediaSourceWithFile(path.toStdString());
        });
    return false;
}

bool PreviewView::performDrop(const QStringList& paths)
{
    if (!_deck || paths.isEmpty()) return false;
    if (paths.size() == 1) {
        // A single file goes to the deck without a check here, and counts as taken whatever the
        // deck does with it.
        _deck(paths.front().toStdString());
        return true;
    }
    if (!_fxManager) return false;
    bool stored = false;
    // The loop goes on after a success so that every usable file is offered. With one unusable,
    // one refused and one stored file, the result is true.
    for (const QString& path : paths)
        if (MediaSource::canCreateMediaSourceWithFile(path.toStdString()) && _fxManager(path.toStdString()))
            stored = true;
    return stored;
}

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor fill = fillColor();
    painter.fillRect(rect(), fill);
    if (!_title.isEmpty()) {
        const double h = height();
        painter.setFont(interfaceFont("Helvetica", 0.6 * h));
        painter.setPen(QColor::fromRgbF(0.35, 0.35, 0.35));
        // At a height of 100 the text has size 60 and starts at 30. The rectangle runs past the
        // bottom edge, which does not matter as the text is aligned to its top.
        painter.drawText(QRectF(0, 0.3 * h, width(), h), Qt::AlignHCenter | Qt::AlignTop, _title);
    }
    _mappable.drawControlState(painter);
}

void PreviewView::resizeEvent(QResizeEvent*)
{
    if (ControlMapHelper* helper = _mappable.controlMapHelper()) helper->setFrame(QRectF(geometry()));
    placeGLWindow();
}

void PreviewView::moveEvent(QMoveEvent*)
{
    placeGLWindow();
}

void PreviewView::showEvent(QShowEvent*)
{
    // Needed when the first picture came while the view was hidden: the window's timer has stopped
    // by then and will not show it. Without a picture the window stays hidden, so the title
    // remains visible.
    if (_glWindow && _glWindow->hasPicture()) _glWindow->show();
}

void PreviewView::hideEvent(QHideEvent*)
{
    // The native window does not follow the widget's visibility by itself.
    if (_glWindow) _glWindow->hide();
}

void PreviewView::mousePressEvent(QMouseEvent* event)
{
    // Left to the resize grip of the window underneath.
    if (parentWidget() && passesThrough(mapToParent(event->position().toPoint()))) {
        // An ignored mouse event is passed on by Qt to the parent widget.
        event->ignore();
        return;
    }
    if (!_mappable.offerMouseDown(*event)) QWidget::mousePressEvent(event);
}

void PreviewView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_mappable.offerMouseDragged()) QWidget::mouseMoveEvent(event);
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_mappable.offerMouseUp()) QWidget::mouseReleaseEvent(event);
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Full screen wins over the mapping mode: the output preview is how performers leave it.
    if (_enablesFullScreen) {
        if (_fullScreenAction) _fullScreenAction();
        return;
    }
    // Qt sends a double click in place of the second press, so it is handled as a press to keep
    // fast clicks from being lost.
    mousePressEvent(event);
}

void PreviewView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(droppedLocalFiles(event->mimeData()))) event->acceptProposedAction();
}

void PreviewView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(droppedLocalFiles(event->mimeData()))) event->acceptProposedAction();
}

void PreviewView::dropEvent(QDropEvent* event)
{
    if (performDrop(droppedLocalFiles(event->mimeData()))) event->acceptProposedAction();
}

BackgroundWindow::BackgroundWindow(const QRect& contentRect, bool resizable, bool flat)
    : QWidget(nullptr, resizable ? Qt::Window : Qt::Window | Qt::FramelessWindowHint),
      _flat(flat),
      _borderless(!resizable)
{
    setGeometry(contentRect);
}

void BackgroundWindow::setFlat(bool flat)
{
    _flat = flat;
    update();
}

void BackgroundWindow::setMinSize(const QSize& size)
{
    setMinimumSize(std::max(size.width(), kMinimumSide), std::max(size.height(), kMinimumSide));
}

QImage BackgroundWindow::background() const
{
    // At least one pixel each way, since a QImage with an empty size is null and cannot be filled.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(ColorManager::getColor(kBackground));
    return image;
}

void BackgroundWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorManager::getColor(kBackground));
}

}  // namespace prasket
