// A transparent, borderless window on the floating level whose background is the program's
// "Splash" image. Ordering it out does not hide it at once: it fades out in steps of 0.1 alpha
// every 0.05 s and is hidden when fully transparent. Main thread only.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace prasket {

class SplashWindow : public QWidget {
public:
    // `imagePath` is the splash image; a missing or unreadable image leaves the window transparent.
    SplashWindow(const QRect& contentRect, const QString& imagePath);

    // Starts the fade; the window stays visible until it has faded.
    void orderOut();
    // One fade step (the timer's tick).
    void fadedOrderOut();
    bool isFading() const { return _fadeOutTimer != nullptr; }

    bool forceDisplay = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    QTimer* _fadeOutTimer = nullptr;
};

}  // namespace prasket
