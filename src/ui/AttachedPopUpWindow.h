// AttachedPopUpWindow: a borderless window that points with an arrow at a spot of another
// window and holds one content view inside a coloured, round-cornered body with a margin: the
// editors of the FX sequencer rows, the mixer FX bindings, the mapping graphs and the sampler's
// pad settings, and the MIDI learn pop-up. It is a child window of its owner's window, so it
// stays above it.
//
// Placement: the arrow's tip sits `distance` points from the spot; the window goes on the first
// side of the spot (right, left, below, above) where it fits on the spot's screen (right when
// none does), and slides along that side to stay on screen while the arrow keeps pointing at
// the spot. The window's rectangle runs from the spot itself, so the strip between the spot and
// the tip belongs to it; its shape (the body and the arrow) is all that shows or takes clicks.
//
// Two kinds:
// - Transient: a pop-up that takes the keyboard while it is shown and closes when the user
//   clicks anywhere outside its shape. The owner hears of that close together with the time
//   stamp of the click that caused it, so that the same click on the owner's button does not
//   open it again at once.
// - Companion: stays open, without taking the keyboard, until its owner closes it, so that the
//   user can go on working in the owner's window (the MIDI learn pop-up).
//
// ReadoutWindow: the small pop-up with an arrow pointing at a view's edge that shows one value
// while the user drags (the curve editor's read-outs); it never takes the keyboard or the mouse.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/CustomLabel.h"

namespace prasket {

class AttachedPopUpWindow : public QWidget {
public:
    // Where the window lies from the spot: Right means right of it, the arrow on its left edge.
    enum class Side { Right, Left, Below, Above };
    enum class Kind { Transient, Companion };
    struct Look {
        QColor background;
        int viewMargin = 4;
        double cornerRadius = 4.0;
        int arrowBaseWidth = 16;
        int arrowHeight = 8;
        int distance = 8;
    };
    // Called once when the window closes by a click outside it, with that click's time stamp.
    using ResignAction = std::function<void(unsigned long eventTime)>;

    // `content` is re-parented into the window; the window belongs to `owner`'s window.
    AttachedPopUpWindow(QWidget* content, QWidget* owner, const Look& look, Kind kind = Kind::Transient);
    ~AttachedPopUpWindow() override;

    // Places the window for the spot (global coordinates) and shows it above its owner.
    void showPointingAt(QPoint globalSpot);
    // Places the window beside `keepClear` (global; the frame of the window that holds the spot)
    // at the spot's height, on its right or else on its left, so that it covers nothing inside
    // that frame; the arrow points at that frame's edge. Where neither side fits on the screen,
    // as showPointingAt.
    void showBeside(const QRect& keepClear, QPoint globalSpot);
    void setResignAction(ResignAction action) { _resignAction = std::move(action); }
    QWidget* content() const { return _content; }
    const Look& look() const { return _look; }
    Side side() const { return _side; }
    bool opensToTheRight() const { return _side == Side::Right; }
    // The arrow's tip in the window's coordinates.
    QPoint arrowTip() const { return _arrowTip; }
    // Closes without telling the owner (the owner closes it itself).
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize bodySize() const;
    // The window's frame and arrow tip for a side; false when it does not fit on `screenArea`.
    bool placeOnSide(Side side, QPoint spot, const QRect& screenArea, QRect& frame, QPoint& tip) const;
    void showPlaced(Side side, const QRect& frame, QPoint tip);
    QRectF bodyRect() const;
    // The rounded body with the arrow, in the window's coordinates.
    QPainterPath shapePath() const;

    QPointer<QWidget> _content;
    Look _look;
    Kind _kind;
    Side _side = Side::Right;
    QPoint _arrowTip;
    bool _dismissed = false;
    unsigned long _resignTime = 0;
    ResignAction _resignAction;
};

class ReadoutWindow : public QWidget {
public:
    // The edge of the view the arrow points at.
    enum class Side { Bottom, Top, Left, Right };

    ReadoutWindow();
    CustomLabel* label() const { return _label; }
    // Puts the window beside `globalSpot` on `side` of it, the arrow touching the spot.
    void moveTo(const QPoint& globalSpot, Side side);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath shapePath() const;

    CustomLabel* _label;
    Side _side = Side::Bottom;
};

}  // namespace prasket
