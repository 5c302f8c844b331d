/*
 * Shows queued notifications in up to four floating windows: a main one with the title, one to its
 * left and two to its right, each side window with a knob or range graph and a caption.
 * sendNotifications only queues; processNotifications, which has to be called repeatedly, picks at
 * most one notification per interval and also hides windows whose display time has passed. Windows
 * are built for the first message and then reused, so showMessage sets or hides what an earlier
 * message left in them. The side frames derive from the main window's geometry, so that window
 * must exist first.
 */
#include "ui/ControlNotificationController.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "ui/ColorManager.h"
#include "ui/UIFonts.h"

namespace prasket {

void NotificationTextField::setText(const QString& text)
{
    _text = text;
    update();
}

QStringList NotificationTextField::visibleLines() const
{
    const QFontMetricsF metrics(font());
    const double lineHeight = metrics.lineSpacing();
    // At least one line is laid out however low the field is; a height of 50 with a line spacing
    // of 20 gives 2.
    const int fitting = std::max(1, static_cast<int>(height() / lineHeight));
    QTextLayout layout(_text, font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        if (lines.size() + 1 == fitting) {
            // The last line that fits takes the rest of the text, shortened with an ellipsis.
            lines << metrics.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width());
            break;
        }
        lines << _text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

void NotificationTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(Qt::white);
    const QStringList lines = visibleLines();
    const double lineHeight = QFontMetricsF(font()).lineSpacing();
    // Centres the block of lines: two lines of 20 in a height of 100 start at 30 and 50.
    double y = (height() - lines.size() * lineHeight) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void NotificationRangeGraph::setRightX(double x)
{
    // Ignoring an edge that would cross the other keeps _leftX <= _rightX; equal edges are
    // accepted and draw a vertical step.
    if (x < _leftX) return;
    _rightX = x;
    update();
}

void NotificationRangeGraph::setLeftX(double x)
{
    if (x > _rightX) return;
    _leftX = x;
    update();
}

void NotificationRangeGraph::setRightY(double y)
{
    _rightY = y;
    update();
}

void NotificationRangeGraph::setLeftY(double y)
{
    _leftY = y;
    update();
}

void NotificationRangeGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.drawRect(box);
    // Turns 0..1 values into widget coordinates with y growing upwards. In a 100 by 100 widget the
    // box runs from 1 to 99, so (0.5, 0.25) lands at (50, 74.5).
    auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.bottom() - y * box.height());
    };
    // Flat before the input range, the line across it, flat after it.
    QPainterPath curve;
    curve.moveTo(at(0.0, _leftY));
    curve.lineTo(at(_leftX, _leftY));
    curve.lineTo(at(_rightX, _rightY));
    curve.lineTo(at(1.0, _rightY));
    painter.setPen(QPen(Qt::white, std::max(2.0, box.width() * 0.04)));
    painter.drawPath(curve);
}

QRectF NotificationGeometry::mainFrame(const QRectF& screen, double height, double verticalPosition)
{
    const double screenHeight = screen.height();
    // A height of 0..1 gives 10 to 15 percent of the screen height. On a 1920 by 1080 screen, 0.5
    // gives h = 135 and w = 675; position 0 then puts the window's top at 1080 - 16 - 135 = 929,
    // and position 1 puts it at 16.
    const double h = (height * 0.05 + 0.1) * screenHeight;
    const double w = 5.0 * h;
    // The position counts from the screen's bottom: 16 points above it at 0, 16 below its top at 1.
    const double bottom = verticalPosition * (screenHeight - h - 32.0) + 16.0;
    return QRectF(screen.left() + screen.width() / 2 - w / 2, screen.top() + screenHeight - bottom - h, w, h);
}

QRectF NotificationGeometry::leftFrame(const QRectF& main)
{
    const double h = main.height();
    const double s = 0.85 * h;
    return QRectF(main.left() - s - 0.125 * h, main.top(), s, h);
}

QRectF NotificationGeometry::rightFrame(const QRectF& main, int index)
{
    const double h = main.height();
    const double s = 0.85 * h;
    // The next index lies one width plus one gap further right: with h = 100 and the main window
    // ending at 800, indexes 0 and 1 start at 812.5 and 910.
    return QRectF(main.left() + main.width() + 0.125 * h + index * (0.125 * h + s), main.top(), s, h);
}

QRectF NotificationGeometry::knobRect(const QRectF& side)
{
    const double s = side.width();
    const double inset = std::round(0.1 * s);
    return QRectF(0, 0, s, s).adjusted(inset, inset, -inset, -inset);
}

QRectF NotificationGeometry::captionRect(const QRectF& side)
{
    // Like the knob's square, this is relative to the side window. At 100 high and 85 wide the
    // knob is inset by 9 and ends at 76, while the caption is 22.5 high and starts at 77.5, so it
    // reaches into the knob's lower margin without touching it.
    const double captionHeight = 1.5 * (side.height() - side.width());
    return QRectF(0, side.height() - captionHeight, side.width(), captionHeight);
}

namespace {

double lineHeight(const QFont& font)
{
    // Leading is left out here, unlike in the lineSpacing() that lays out the text lines.
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent();
}

double pointSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

NotificationTextField* makeTextField(QWidget* parent, const QRectF& frame)
{
    // The parent widget owns the field, so the pointer kept in a record is valid only as long as
    // its window.
    auto* field = new NotificationTextField(parent);
    field->setGeometry(frame.toRect());
    QFont base = ColorManager::defaultFontOfSize(ColorManager::defaultFontSize());
    field->setFont(interfaceFont(QStringLiteral("Helvetica"),
                                 ControlNotificationController::fontSizeForFont(base, frame.height())));
    return field;
}

}  // namespace

ControlNotificationController::ControlNotificationController(std::function<double()> clock)
    : _clock(clock ? std::move(clock) : std::function<double()>(secondsNow))
{
}

ControlNotificationController::~ControlNotificationController()
{
    reset();
}

uint32_t ControlNotificationController::notificationTypeMaskForEffects() const
{
    // Bit 4 switches effects on and bit 8 only adds to it: a mask of 12 gives 3, 4 gives 1, and 8
    // alone gives 0. The transitions below follow the same pattern with bits 1 and 2.
    if (!(_notificationMask & 4)) return 0;
    return 1 | ((_notificationMask & 8) ? 2 : 0);
}

uint32_t ControlNotificationController::notificationTypeMaskForTransitions() const
{
    if (!(_notificationMask & 1)) return 0;
    return 1 | ((_notificationMask & 2) ? 2 : 0);
}

uint32_t ControlNotificationController::notificationTypeMaskForFXSequencer() const
{
    return (_notificationMask & 16) ? 1 : 0;
}

void ControlNotificationController::reset()
{
    // Replacing the record destroys the window with its child views, so the next message builds
    // new windows from the current settings. Forgetting _notification lets the same object be
    // shown again.
    for (MessageWindowRecord& record : _messageWindows) {
        if (record._messageWindow) record._messageWindow->forceOrderOut();
        record = MessageWindowRecord{};
    }
    _notification.reset();
}

double ControlNotificationController::fontSizeForFont(const QFont& font, double height)
{
    const double fallback = 1.0;
    if (!(height > 0.0) || !std::isfinite(height)) return fallback;
    QFont scaled = font;
    scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
    const double sizeStep = pointSize(scaled) - pointSize(font);
    const double lineStep = lineHeight(scaled) - lineHeight(font);
    // Size gained per unit of line height, times 60 percent of the wanted height. A 10-pixel font
    // with a line of 12, against 40 pixels with a line of 48, gives 30 / 36 * 40 * 0.6 = 20.
    double size = sizeStep / lineStep * height * 0.6;
    // When the target size equals the font's own (or the fonts measure alike) the difference
    // quotient is 0/0; the line height grows in proportion to the size, so the font's own ratio
    // gives the same answer.
    if (!std::isfinite(size) || size <= 0.0) {
        const double ownLine = lineHeight(font);
        size = ownLine > 0.0 ? pointSize(font) / ownLine * height * 0.6 : height * 0.6;
    }
    return std::isfinite(size) && size >= fallback ? size : fallback;
}

void ControlNotificationController::sendNotifications(
    const std::vector<std::shared_ptr<ControlNotification>>& notifications)
{
    // Null entries are dropped here because processNotifications dereferences what it finds in the
    // queue.
    for (const auto& notification : notifications)
        if (notification) _notificationsToProcess.push_back(notification);
}

void ControlNotificationController::processNotifications()
{
    const double now = _clock();
    // At most one notification is taken per 0.1 seconds; meanwhile the queue just grows. A clock
    // that went backwards also passes, or nothing would show until it caught up.
    if (now > _lastProcessTime + 0.1 || now < _lastProcessTime) {
        // Searches from the newest and discards the rest: with flags 1, 2 and 4 in order of
        // arrival, the one with 2 is shown.
        auto shown = std::find_if(_notificationsToProcess.rbegin(), _notificationsToProcess.rend(),
                                  [](const auto& n) { return (n->notificationFlags() & 3) != 0; });
        if (shown != _notificationsToProcess.rend()) sendNotification(*shown);
        _notificationsToProcess.clear();
        _lastProcessTime = now;
    }
    // Runs on every call, outside the interval above, and each window goes by its own last time.
    for (MessageWindowRecord& record : _messageWindows)
        if (record._messageWindow && now > record._messageWindowLastNotificationTime + _displayTime)
            record._messageWindow->orderOut();
}

void ControlNotificationController::sendNotification(const std::shared_ptr<ControlNotification>& notification)
{
    // Sending the object already shown neither redraws nor prolongs it; a new object with the same
    // content does both.
    if (notification == _notification) return;
    _notification = notification;
    showMessage();
}

QRectF ControlNotificationController::screenFrame() const
{
    if (!_screenFrame.isEmpty()) return _screenFrame;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->geometry()) : QRectF(0, 0, 1920, 1080);
}

void ControlNotificationController::createMainWindow()
{
    MessageWindowRecord& record = _messageWindows[Main];
    const QRectF frame = NotificationGeometry::mainFrame(screenFrame(), _height, _verticalPosition);
    record._messageWindow = std::make_unique<NSCustomMessageWindow>(frame.toRect());
    const QRectF text = QRectF(0, 0, frame.width(), frame.height()).adjusted(16, 16, -16, -16);
    NotificationTextField* field = makeTextField(record._messageWindow.get(), text);
    // The text is sized for the whole window's height, as large as the window allows.
    field->setFont(interfaceFont(
        QStringLiteral("Helvetica"),
        fontSizeForFont(ColorManager::defaultFontOfSize(ColorManager::defaultFontSize()), frame.height())));
    // showMessage casts this view back with static_cast, so the main window must hold a text field
    // here and a side window a knob.
    record._view0 = field;
}

void ControlNotificationController::setupSideWindow(MessageWindowRecord& record, const QRectF& frame, bool withGraph)
{
    record._messageWindow = std::make_unique<NSCustomMessageWindow>(frame.toRect());
    const QRectF knobSquare = NotificationGeometry::knobRect(frame);
    // The themed knob, on the window's clear background.
    record._view0 = new NSCustomKnob(knobSquare.toRect(), record._messageWindow.get());
    record._view1 = makeTextField(record._messageWindow.get(), NotificationGeometry::captionRect(frame));
    if (withGraph) {
        record._view2 = new NotificationRangeGraph(record._messageWindow.get());
        // The graph covers the same square as the knob and starts hidden; showMessage makes one of
        // the two visible at a time.
        record._view2->setGeometry(knobSquare.toRect());
        record._view2->hide();
    }
}

void ControlNotificationController::showWindow(MessageWindowRecord& record, double now)
{
    record._messageWindow->update();
    record._messageWindow->orderFront();
    // Restarts the display time that processNotifications checks.
    record._messageWindowLastNotificationTime = now;
}

void ControlNotificationController::showMessage()
{
    const double now = _clock();
    if (!_messageWindows[Main]._messageWindow) createMainWindow();
    MessageWindowRecord& main = _messageWindows[Main];
    static_cast<NotificationTextField*>(main._view0)->setText(QString::fromStdString(_notification->title()));
    showWindow(main, now);

    const QRectF mainFrame = main._messageWindow->geometry();
    MessageWindowRecord& left = _messageWindows[Left];
    if (!left._messageWindow) setupSideWindow(left, NotificationGeometry::leftFrame(mainFrame), false);
    // Both are built even for a message with fewer values, since the loop further down hides the
    // unused ones through their pointers.
    for (int index = 0; index < 2; ++index) {
        MessageWindowRecord& right = _messageWindows[Right1 + index];
        if (!right._messageWindow) setupSideWindow(right, NotificationGeometry::rightFrame(mainFrame, index), true);
    }

    const auto mixes = _notification->parametersForPosition(0);
    if (!mixes.empty()) {
        auto* knob = static_cast<NSCustomKnob*>(left._view0);
        knob->setKnobStyle(2);
        knob->setDoubleValue(mixes.front().doubleValue());
        left._view1->setText(QString::fromStdString(mixes.front().title()));
        showWindow(left, now);
    } else {
        left._messageWindow->orderOut();
    }

    const auto values = _notification->parametersForPosition(1);
    for (size_t index = 0; index < 2; ++index) {
        MessageWindowRecord& right = _messageWindows[Right1 + index];
        // Values beyond the second are not shown; with a single value Right1 shows it and the
        // window after it is hidden.
        if (index >= values.size()) {
            right._messageWindow->orderOut();
            continue;
        }
        const ControlNotificationParameter& parameter = values[index];
        auto* knob = static_cast<NSCustomKnob*>(right._view0);
        if (parameter.type() == ControlNotificationParameter::MappingRange) {
            const NotificationRange range = parameter.rangeValue();
            knob->hide();
            right._view2->show();
            right._view2->setRightX(range.inputRangeTop / 255.0);
            right._view2->setLeftX(range.inputRangeBottom / 255.0);
            right._view2->setRightY(range.outputRangeTop / 255.0);
            right._view2->setLeftY(range.outputRangeBottom / 255.0);
        } else {
            knob->show();
            right._view2->hide();
            knob->setKnobStyle(0);
            knob->setDoubleValue(parameter.doubleValue());
        }
        right._view1->setText(QString::fromStdString(parameter.title()));
        showWindow(right, now);
    }
}

}  // namespace prasket
