// The area in which a deck's picture or the output mix is shown. The frame loop draws the
// picture into it through its own GL surface; the view itself paints a plain background with
// an optional centred title, which is what shows while no picture has been drawn. One media
// file dropped on a deck's preview is loaded on that deck; several dropped together receive
// the channel's current effect settings. A double click toggles full screen where enabled.
//
// BackgroundWindow is a window filled with the theme's background colour that limits its
// minimum size to 150 points.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/MappableControl.h"
#include "ui/PreviewGLSurface.h"

class QMimeData;
class QOpenGLContext;

namespace prasket {

namespace platform {
class DisplayLock;
}

class PreviewView : public QWidget {
public:
    static constexpr int kCornerSize = 16;

    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    void setIgnoresCorner(bool ignoresCorner) { _ignoresCorner = ignoresCorner; }
    // Nothing means the theme's preview background colour.
    void setBackgroundColor(const std::optional<QColor>& color);
    void enablesFullScreen(bool enables) { _enablesFullScreen = enables; }
    void setTitle(const QString& title);
    // Loads a path on the previewed deck; a view with a deck takes file drops.
    void setDeck(std::function<void(const std::string&)> loadMedia);
    // Stores the channel's effect settings as a media file's own; true when stored.
    void setFXManager(std::function<bool(const std::string&)> writeEffectSettingFor);
    void setFullScreenAction(std::function<void()> action) { _fullScreenAction = std::move(action); }
    void setControlKey(const std::string& key);
    ControlMapHelper* controlMapHelper() const { return _mappable.controlMapHelper(); }

    // The context the frame loop draws the picture with, for the renderer's preview path: made
    // on first use, with a GL window laid over the view and a context sharing `shareContext`
    // (the root context). The display lock is held while the window is detached at the end.
    std::shared_ptr<PreviewGLContext> openGLContext(QOpenGLContext* shareContext, platform::DisplayLock* displayLock);
    PreviewGLWindow* glWindow() const { return _glWindow; }
    // The picture's size in device pixels, the preview size the renderer draws at.
    QSize previewPixelSize() const;

    QColor fillColor() const;
    // Whether a point of the parent's coordinates is left to the window's resize corner.
    bool passesThrough(const QPoint& pointInParent) const;
    // The drag's answer and the drop, for a drag's file list.
    bool acceptsDrag(const QStringList& paths) const;
    bool performDrop(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool _ignoresCorner = false;
    std::function<void(const std::string&)> _deck;
    std::function<bool(const std::string&)> _fxManager;
    QString _title;
    bool _enablesFullScreen = false;
    std::optional<QColor> _backgroundColor;
    std::function<void()> _fullScreenAction;
    MappableControl _mappable;
    std::shared_ptr<PreviewGLContext> _glContext;
    QPointer<PreviewGLWindow> _glWindow;

    void placeGLWindow();
};

class BackgroundWindow : public QWidget {
public:
    static constexpr int kMinimumSide = 150;

    // Borderless unless resizable.
    explicit BackgroundWindow(const QRect& contentRect, bool resizable = false, bool flat = true);

    bool isBorderless() const { return _borderless; }
    bool flat() const { return _flat; }
    void setFlat(bool flat);
    // Each side raised to at least 150.
    void setMinSize(const QSize& size);
    // The window's background: its size filled with the theme's background colour.
    QImage background() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _flat = true;
    bool _borderless = false;
};

}  // namespace prasket
