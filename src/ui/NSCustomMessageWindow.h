// The small borderless, translucent window in which the on-screen control notifications
// appear. The window itself is transparent and only carries the views the notification
// controller puts in it; the rounded translucent plate behind them is a second window kept at
// the same frame and opacity, directly below it. A window shows at once at full opacity and
// leaves with a fade of 0.2 opacity every 0.05 s.
//
// Neither window takes the mouse or the keyboard focus. Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace prasket {

class NSCustomMessageWindowBkgrnd : public QWidget {
public:
    static constexpr float kCornerRadius = 8.0f;

    explicit NSCustomMessageWindowBkgrnd(const QRect& frame);

    QColor overlayColor() const { return _overlayColor; }
    // Draws the plate anew when the colour differs.
    void setOverlayColor(const QColor& color);
    // The plate at the window's size: a rounded rectangle of the overlay colour, transparent
    // outside the corners.
    QImage backgroundAsImage() const;
    static QImage plateImage(QSize size, float cornerRadius, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    float _cornerRadius = kCornerRadius;
    QColor _overlayColor;
    QImage _background;
};

class NSCustomMessageWindow : public QWidget {
public:
    static constexpr int kFadeIntervalMs = 50;
    static constexpr double kFadeStep = 0.2;

    // `frame` in global screen coordinates. The window starts hidden at opacity 0.
    explicit NSCustomMessageWindow(const QRect& frame);
    ~NSCustomMessageWindow() override;

    QColor overlayColor() const { return _overlayColor; }
    void setOverlayColor(const QColor& color);

    // Stops a fade, shows the plate and then this window above it, both at full opacity.
    void orderFront();
    // Starts the fade-out; nothing while one runs or when the window is already transparent.
    void orderOut();
    // One fade step: 0.2 less opacity, or, once at 0, both windows leave the screen.
    void fadedOrderOut();
    // Both windows leave the screen at once.
    void forceOrderOut();

    bool isFadingOut() const { return _fadingOut; }
    NSCustomMessageWindowBkgrnd* backgroundWindow() const { return _bkgrndWindow; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setBothOpacities(double opacity);

    NSCustomMessageWindowBkgrnd* _bkgrndWindow = nullptr;  // owned; a separate top-level window
    QColor _overlayColor;
    QTimer _fadeOutTimer;
    bool _fadingOut = false;
};

}  // namespace prasket
