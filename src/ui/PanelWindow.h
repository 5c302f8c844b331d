// The panel windows: the main window and every floating panel (HUDWindowHorizontal, whose
// background and title bar the interface theme draws) and the plain black BorderlessWindow.
// Both are borderless, moved by dragging their background and resized from the bottom-right
// grip, carry a close widget and optionally a pin widget, keep a part of themselves within 36
// points of the screen's edges, and carry their snapped child windows along when they move.
//
// A HUDWindowHorizontal snaps registered child windows to its corners and edges (and to
// already snapped children) when they come within 16 points; a BorderlessWindow only records
// which children come within 8 points, without moving them.
//
// Snapping works on frames in the usual screen geometry with y growing upwards, so that
// "above" and "below" read naturally; the windows convert their Qt frames with flipFrame.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/CustomNSContentView.h"
#include "ui/KeyForwarding.h"
#include "ui/NSCustomButton.h"

namespace prasket {

namespace PanelSnap {

enum Area { BottomLeft = 0, BottomRight, TopLeft, TopRight, TopEdge, LeftEdge, RightEdge, BottomEdge, Whole };

// Between Qt's frames (y down) and y-up frames; its own inverse.
QRectF flipFrame(const QRectF& frame);
// The area of a kind for a frame grown by 8 on every side (y up).
QRectF calculateSnapRect(const QRectF& frame, int kind);
// Whether two areas overlap with a positive area.
bool areasMeet(const QRectF& a, const QRectF& b);
// The child frame moved so that its area matches the parent's area (fully when the areas have
// the same size, else only across the edge).
QRectF snapFrame(const QRectF& child, const QRectF& parentArea, const QRectF& childArea);
// The child snapped against the parent by the first matching pair of areas, corners first.
QRectF calculateSnappedRectForFrame(const QRectF& child, const QRectF& parent, bool* snapped);
// The frame moved so that it keeps a part within 36 points of the screen's edges.
QRectF constrainFrameRect(const QRectF& frame, const QRectF& screen);

}  // namespace PanelSnap

class PanelWindow : public QWidget, public FrameSettingWindow {
public:
    // What the application does for the widgets: hide a panel (clearing its visibility
    // preference) and switch all panels between the floating and the normal level.
    static void setHideWindowAction(std::function<void(QWidget*)> action);
    static void setToggleFloatingWindowsAction(std::function<void(NSCustomButton*)> action);
    // Whether the panels float: every pin widget, present and future, shows it.
    static void setFloatingWindows(bool floating);
    static bool floatingWindows();

    ~PanelWindow() override;

    CustomNSContentView* contentView() const { return _customContentView; }
    bool hasDoubleTitleBar() const { return _hasDoubleTitleBar; }
    void setHasDoubleTitleBar(bool hasDoubleTitleBar);

    // The widgets in the window's own coordinates (y down): 12 × 12 at 3 points from the top.
    QRect closeFrame() const { return QRect(3, 3, 12, 12); }
    QRect pinFrame() const { return QRect(width() - 15, 3, 12, 12); }
    void addCloseWidget();
    void addPinWidget();
    NSCustomButton* closeWidget() const { return _closeButton; }
    NSCustomButton* pinWidget() const { return _pinButton; }

    // Keys none of the window's views took go to the DJ software while this is set (see
    // KeyForwarder); an empty function removes it.
    void setExternalControlInterface(std::function<std::string()> processDescription)
    {
        _keyForwarder.setExternalControlInterface(std::move(processDescription));
    }
    // Where keys go when no DJ-software interface takes them (the main window for panels).
    void setEventWindow(QWidget* window) { _eventWindow = window; }
    // Asked for the size of every new frame; its answer is then held to the minimum size.
    void setWillResizeHandler(std::function<QSize(QSize)> handler) { _willResize = std::move(handler); }

    // Sets the frame (Qt coordinates) after the size rules and the screen limit, and moves
    // the snapped children by as much as the window moved.
    void setFrame(const QRect& frame) override;

    void addChildWindow(QWidget* child);
    // Puts the visible child windows above this window, where child windows belong: done whenever
    // this window becomes active, so that the window manager raising it on a click does not bury
    // the panel that holds the control the performer works with.
    void raiseChildWindows();
    // Snapped children that also follow the window's width.
    void addResizeWindow(QWidget* child);
    bool isSnapped(const QWidget* child) const;
    virtual bool canSnapWindow(const QWidget* child) const = 0;
    virtual void updateSnapForWindow(QWidget* child) = 0;

    // The background at the window's size.
    virtual QImage sizedHUDBackground() const = 0;
    void refreshBackground();

protected:
    PanelWindow(const QRect& contentRect, bool resizable);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<QPointer<QWidget>> snappedWindows() const;
    // A copy: a child's snap may move windows and so change the lists.
    std::vector<QPointer<QWidget>> childWindows() const { return _childWindows; }
    void addSnapped(QWidget* child);
    void removeSnapped(const QWidget* child);

    NSCustomButton* _closeButton = nullptr;
    NSCustomButton* _pinButton = nullptr;
    QPointer<QWidget> _eventWindow;
    KeyForwarder _keyForwarder;

private:
    void onClose(NSCustomButton* sender);

    bool _hasDoubleTitleBar = false;
    CustomNSContentView* _customContentView = nullptr;
    std::function<QSize(QSize)> _willResize;
    std::vector<QPointer<QWidget>> _childWindows;
    std::vector<QPointer<QWidget>> _resizeWindows;
    std::vector<QPointer<QWidget>> _snappedWindows;
    bool _movingSnappedChildren = false;
    QImage _background;
};

class HUDWindowHorizontal : public PanelWindow {
public:
    explicit HUDWindowHorizontal(const QRect& contentRect, bool resizable = false);

    bool hasSquareRight() const { return _hasSquareRight; }
    void setHasSquareRight(bool hasSquareRight);
    bool titleBarVisible() const { return _titleBarVisible; }
    void setTitlebarVisible(bool visible);
    // Hides the title bar while the pointer is outside the window.
    void setAutohideTitlebar(bool autohide);
    void setTitle(const QString& title);

    bool canSnapWindow(const QWidget* child) const override;
    void updateSnapForWindow(QWidget* child) override;
    // Moves the child to the nearest place it snaps to: against this window, or against a
    // snapped sibling when that is strictly nearer.
    void repositionSnappedWindow(QWidget* child);
    void updateSnaps();

    QImage sizedHUDBackground() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hasSquareRight = false;
    bool _titleBarVisible = true;
    bool _autohideTitlebar = false;
};

class BorderlessWindow : public PanelWindow {
public:
    explicit BorderlessWindow(const QRect& contentRect, bool resizable = false);

    bool canSnapWindow(const QWidget* child) const override;
    void updateSnapForWindow(QWidget* child) override;
    QImage sizedHUDBackground() const override;
};

}  // namespace prasket
