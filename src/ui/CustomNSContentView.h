// The content view of every HUD window (and later of the output window): dragging anywhere
// on its background moves its window, and, when resizing is allowed, dragging the 16 x 16
// grip in its bottom-right corner resizes the window while its top edge stays put. Views
// placed inside it that do not take the mouse themselves (labels) pass their presses on, so
// they move the window too. Only the left button moves or resizes; other buttons pass on.
//
// Main thread only.
#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

#include "ui/ViewOutlines.h"

namespace prasket {

// A window that decides its own frames (screen limits, snapped windows that move along): the
// content view's drags and resizes go through setFrame instead of setting the geometry.
class FrameSettingWindow {
public:
    virtual ~FrameSettingWindow() = default;
    virtual void setFrame(const QRect& frame) = 0;
};

class CustomNSContentView : public QWidget {
public:
    static constexpr int kGripSize = 16;

    explicit CustomNSContentView(QWidget* parent = nullptr);

    void setResizable(bool resizable) { _isResizable = resizable; }
    bool isResizable() const { return _isResizable; }
    // Whether the grip is drawn; the grip itself works whenever resizing is allowed.
    void setDrawsGrowBox(bool drawsGrowBox) { _drawsGrowBox = drawsGrowBox; }
    bool drawsGrowBox() const { return _drawsGrowBox; }
    // True while the user moves or resizes the window through this view.
    bool isChanging() const { return _isResizing || _isDragging; }
    // Outlines `view` (in the colour "PreviewFrame") from now on; null is ignored.
    void frameWindow(QWidget* view);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect resizedFrame(const QPointF& offset) const;

    bool _isResizable = true;
    bool _isResizing = false;
    bool _isDragging = false;
    QRect _startWindowFrame;  // the window's frame at the press; empty otherwise
    QPointF _startLocation;   // the press in screen coordinates; zero otherwise
    bool _drawsGrowBox = true;
    ViewOutlines _frameWindowArray;
};

}  // namespace prasket
