// The views a container outlines (the outline box, the panels' content view, the button
// background view): one-point frames one point outside each view, in the container's window.
// Views are held weakly: one that goes is skipped.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class QPainter;
class QRegion;

namespace prasket {

class ViewOutlines {
public:
    // Adds `view`; false (nothing added) for null.
    bool add(QWidget* view);
    bool empty() const { return _views.empty(); }
    // Strokes the outline of each live view of `host`'s window that meets `dirty`.
    void draw(QPainter& painter, const QWidget& host, const QColor& color, const QRegion& dirty) const;

    // The outline of `view` in `host`'s coordinates: the view's frame grown by 1 on every side.
    static QRect outlineOfView(const QWidget& host, const QWidget& view);

private:
    std::vector<QPointer<QWidget>> _views;
};

}  // namespace prasket
