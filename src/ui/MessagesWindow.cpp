#include "ui/MessagesWindow.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include "core/DebugLogger.h"
#include "platform/WindowFrames.h"

namespace prasket {

MessagesWindowController::MessagesWindowController(QWidget* window, platform::UserDefaults& defaults)
    : _window(window), _defaults(defaults)
{
    _messageArray.reserve(32);
    if (const std::optional<QRect> saved = platform::savedWindowFrame(defaults, kFrameName)) {
        _window->setGeometry(*saved);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = _window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        _window->setGeometry(frame);
    }
}

MessagesWindowController::~MessagesWindowController() = default;

void MessagesWindowController::saveFrame()
{
    platform::saveWindowFrame(_defaults, kFrameName, _window->geometry());
}

void MessagesWindowController::addMessage(const std::optional<std::string>& message)
{
    if (!message) return;
    DebugLogger::logMessage(message);
    addLoggedMessage(*message);
}

void MessagesWindowController::addLoggedMessage(const std::string& message)
{
    if (_messageView)
        addMessageToView(message);
    else
        _messageArray.push_back(message);
}

void MessagesWindowController::addMessageToView(const std::string& message)
{
    QTextCursor end(_messageView->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(message) + "\n");
    _messageView->verticalScrollBar()->setValue(_messageView->verticalScrollBar()->maximum());
}

void MessagesWindowController::showWindow()
{
    if (_messageView) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);  // the small system size
        _messageView->setFont(font);
        for (const std::string& message : _messageArray)
            addMessageToView(message);
        _messageArray.clear();
    }
    _window->show();
    _window->raise();
}

void MessagesView::setArray(const std::vector<std::string>* messages)
{
    _messageArray = messages;
    update();
}

void MessagesView::calculateFrame(const QSize& visibleArea)
{
    if (!_messageArray || _messageArray->empty()) {
        setGeometry(QRect());
        return;
    }
    const int height = std::max(static_cast<int>(_messageArray->size()) * 32, visibleArea.height());
    setGeometry(0, 0, visibleArea.width(), height);
}

void MessagesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!_messageArray) return;
    painter.setPen(Qt::black);
    for (size_t i = 0; i < _messageArray->size(); ++i)
        painter.drawRect(QRectF(0.5, static_cast<double>(i) * 32 + 0.5, width() - 1, 31));
}

HideMouseView::HideMouseView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

HideMouseView::~HideMouseView()
{
    removeTrackingRect();
}

void HideMouseView::hideCursor()
{
    if (_hidden) return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    _hidden = true;
}

void HideMouseView::showCursor()
{
    if (!_hidden) return;
    QGuiApplication::restoreOverrideCursor();
    _hidden = false;
}

void HideMouseView::addTrackingRect()
{
    _tracking = true;
    // No enter event comes for a cursor that is already over the view.
    if (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))) hideCursor();
    update();
}

void HideMouseView::removeTrackingRect()
{
    _tracking = false;
    showCursor();
    update();
}

void HideMouseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), event->rect().size()), Qt::black);
}

void HideMouseView::mouseDoubleClickEvent(QMouseEvent*)
{
    if (_doubleClick) _doubleClick();
}

void HideMouseView::enterEvent(QEnterEvent* event)
{
    if (_tracking) hideCursor();
    QWidget::enterEvent(event);
}

void HideMouseView::leaveEvent(QEvent* event)
{
    if (_tracking) showCursor();
    QWidget::leaveEvent(event);
}

}  // namespace prasket
