// AttachedPopUpWindow: a borderless pop-up window that points with an arrow at a spot of another
// window, holding one content view (the editors of the FX sequencer rows, the mixer FX bindings
// and the effect panels' mapping graphs). It sits beside the spot on the side where it fits on
// the screen, takes the keyboard while it is shown, and closes when the user clicks anywhere
// outside it. The owner hears of that close together with the time stamp of the click that
// caused it, so that the same click on the owner's button does not open it again at once.
//
// ReadoutWindow: the small pop-up with an arrow pointing at a view's edge that shows one value
// while the user drags (the curve editor's read-outs); it never takes the keyboard or the mouse.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "ui/CustomLabel.h"

namespace prasket {

class AttachedPopUpWindow : public QWidget {
public:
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

    // `content` is re-parented into the window. `attachPoint` is in `anchor`'s coordinates.
    AttachedPopUpWindow(QWidget* content, QWidget* anchor, const QPoint& attachPoint, const Look& look);
    ~AttachedPopUpWindow() override;

    void setResignAction(ResignAction action) { _resignAction = std::move(action); }
    QWidget* content() const { return _content; }
    // The arrow's side: true when the window lies right of the spot (arrow on its left edge).
    bool opensToTheRight() const { return _toTheRight; }
    // Closes without telling the owner (the owner closes it itself).
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void place(const QPoint& globalSpot);
    // The rounded body with the arrow, in the window's coordinates.
    QPainterPath shapePath() const;

    QPointer<QWidget> _content;
    Look _look;
    bool _toTheRight = true;
    int _arrowY = 0;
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
