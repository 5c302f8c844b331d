// Shows the control notifications: a wide window with the name of the item that changed,
// centred horizontally on the main screen, a small window on its left with a knob for the
// item's mix and up to two small windows on its right with a knob or a range graph for each
// parameter. Each window fades 2 seconds after its last update. The queue is taken at most
// every 0.1 s and only its newest notification is shown, so a burst of changes costs one
// redraw.
//
// Main thread only; the clock is injectable for tests.
#pragma once

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "control/ControlNotification.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomMessageWindow.h"

namespace prasket {

// The text of a notification window: white, centred, wrapped at any character, the last line
// that fits ending in an ellipsis when the text goes on.
class NotificationTextField : public QWidget {
public:
    using QWidget::QWidget;
    void setText(const QString& text);
    const QString& text() const { return _text; }
    // The lines as drawn.
    QStringList visibleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
};

// The range graph of a notification window: the line from (left X, left Y) to (right X, right Y)
// on the unit square. A left X above the right X, or a right X below the left X, is refused.
class NotificationRangeGraph : public QWidget {
public:
    using QWidget::QWidget;
    void setRightX(double x);
    void setLeftX(double x);
    void setRightY(double y);
    void setLeftY(double y);
    double leftX() const { return _leftX; }
    double rightX() const { return _rightX; }
    double leftY() const { return _leftY; }
    double rightY() const { return _rightY; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _leftX = 0.0;
    double _rightX = 1.0;
    double _leftY = 0.0;
    double _rightY = 1.0;
};

// The frames of the four windows, in global (y-down) coordinates of a screen whose frame is
// `screen`: the main window from the size and position settings, the side windows from the
// main window's frame.
struct NotificationGeometry {
    static QRectF mainFrame(const QRectF& screen, double height, double verticalPosition);
    static QRectF leftFrame(const QRectF& mainFrame);
    static QRectF rightFrame(const QRectF& mainFrame, int index);
    // The knob's and graph's square, and the caption, in a side window's own coordinates.
    static QRectF knobRect(const QRectF& sideFrame);
    static QRectF captionRect(const QRectF& sideFrame);
};

class ControlNotificationController {
public:
    enum Window { Left = 0, Main = 1, Right1 = 2, Right2 = 3 };
    struct MessageWindowRecord {
        std::unique_ptr<NSCustomMessageWindow> _messageWindow;
        QWidget* _view0 = nullptr;                 // main: its text; side windows: the knob (NSCustomKnob)
        NotificationTextField* _view1 = nullptr;   // side windows: the caption
        NotificationRangeGraph* _view2 = nullptr;  // right windows: the range graph
        double _messageWindowLastNotificationTime = 0.0;
    };

    explicit ControlNotificationController(std::function<double()> clock = {});
    ~ControlNotificationController();

    void setNotificationMask(uint32_t mask) { _notificationMask = mask; }
    uint32_t notificationMask() const { return _notificationMask; }
    uint32_t notificationTypeMaskForEffects() const;
    uint32_t notificationTypeMaskForTransitions() const;
    uint32_t notificationTypeMaskForFXSequencer() const;
    // Take effect when the windows are next created.
    void setHeight(float height) { _height = height; }
    void setVerticalPosition(float position) { _verticalPosition = position; }
    // The main screen's frame; the primary screen's when never set.
    void setScreenFrame(const QRectF& frame) { _screenFrame = frame; }

    // Every window leaves at once and is released; the next notification builds them anew.
    void reset();
    // The size at which the font's line height is 0.6 × height; always finite and at least 1.
    static double fontSizeForFont(const QFont& font, double height);

    void sendNotifications(const std::vector<std::shared_ptr<ControlNotification>>& notifications);
    // Once per poll: shows the newest item notification queued since the last taking (at most
    // every 0.1 s) and fades the windows not updated for the display time.
    void processNotifications();
    // Shows the notification at once unless it is the one on show.
    void sendNotification(const std::shared_ptr<ControlNotification>& notification);

    const MessageWindowRecord& record(Window window) const { return _messageWindows[window]; }
    const std::shared_ptr<ControlNotification>& notification() const { return _notification; }
    size_t queuedCount() const { return _notificationsToProcess.size(); }
    static constexpr double kDisplayTime = 2.0;

private:
    void showMessage();
    void createMainWindow();
    void setupSideWindow(MessageWindowRecord& record, const QRectF& frame, bool withGraph);
    void showWindow(MessageWindowRecord& record, double now);
    QRectF screenFrame() const;

    std::function<double()> _clock;
    uint32_t _notificationMask = 0;
    float _height = 0.0f;
    float _verticalPosition = 0.0f;
    std::array<MessageWindowRecord, 4> _messageWindows;
    std::shared_ptr<ControlNotification> _notification;
    double _displayTime = kDisplayTime;
    std::vector<std::shared_ptr<ControlNotification>> _notificationsToProcess;
    double _lastProcessTime = 0.0;
    QRectF _screenFrame;
};

}  // namespace prasket
