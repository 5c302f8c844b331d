// A transparent box that outlines the views registered with it: a one-point frame in the
// interface colour "ControlFrame" one point outside each view. It draws nothing else, so the
// window's background shows through. Registered views may lie anywhere in the same window.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QPainter;
class QRegion;

namespace prasket {

// The outline of `view` in `host`'s coordinates: the view's frame grown by 1 on every side.
QRect outlineOfView(const QWidget& host, const QWidget& view);
// Strokes a one-point outline around each live view of `views` that meets `dirty`.
void drawViewOutlines(QPainter& painter, const QWidget& host, const std::vector<QPointer<QWidget>>& views,
                      const QColor& color, const QRegion& dirty);

class NSCustomBox : public QWidget {
public:
    explicit NSCustomBox(QWidget* parent = nullptr);

    // Outlines `view` from now on; null is ignored.
    void frameWindow(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPointer<QWidget>> _frameWindowArray;
};

}  // namespace prasket
