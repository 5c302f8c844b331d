// The black, shadowed, borderless window that shows the output picture in windowed mode
// ("Master Output"). It never takes the keyboard from the panels: clicking it leaves the key
// window key. Its content view is a CustomNSContentView, so it is moved by dragging and resized
// from the bottom-right grip (no grow box is drawn). The picture itself is drawn by the
// display-link thread into the output mix surface, a native GL window inside the content view.
// Main thread only.
#pragma once

#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

#include "ui/CustomNSContentView.h"

namespace prasket {

// The GL surface the root context draws the output into. Mouse presses on it go to the content
// view around it, so dragging the picture moves the window like dragging its background; two
// left clicks in the double-click time and distance are the window's double click.
class OutputMixSurface : public QWindow {
public:
    explicit OutputMixSurface(QWidget* mouseTarget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void forward(QMouseEvent* event);
    bool isSecondClick(const QMouseEvent& press);
    QWidget* mouseTarget_;
    std::optional<quint64> lastPressTime_;  // of a left press that may begin a double click
    QPointF lastPressPosition_;
};

class OutputWindow : public QWidget {
public:
    // A borderless window with the given content rectangle.
    explicit OutputWindow(const QRect& contentRect);

    bool canBecomeKeyWindow() const { return _canBecomeKeyWindow; }
    bool canBecomeMainWindow() const { return _canBecomeMainWindow; }

    CustomNSContentView* contentView() const { return contentView_; }
    // The surface of the output mix view (the root context's drawable).
    OutputMixSurface* outputMixSurface() const { return surface_; }

    // Asked when the user closes the window; answer true to let it close.
    void setShouldClose(std::function<bool()> shouldClose) { shouldClose_ = std::move(shouldClose); }
    // Called on a double click in the picture (full screen on and off).
    void setDoubleClickAction(std::function<void()> action) { doubleClick_ = std::move(action); }
    void doubleClicked();
    // The menu a right click on the window shows; the window never takes the keyboard, so this
    // is how its commands are reached.
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }
    void showContextMenu(const QPoint& globalPosition);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool _canBecomeKeyWindow = false;
    bool _canBecomeMainWindow = false;
    CustomNSContentView* contentView_;
    OutputMixSurface* surface_;
    std::function<bool()> shouldClose_;
    std::function<void()> doubleClick_;
    QMenu* contextMenu_ = nullptr;
};

}  // namespace prasket
