// MapperPopUpWindow: a small borderless window that points at a spot of another window with
// an arrow, as the MIDI learn pop-up points at the widget being mapped. It holds one content
// view inside a coloured, round-cornered plate with a margin, and is a child window of the
// owner window, so it stays above it and goes with it.
//
// Placement: the arrow tip sits `distance` points from the spot; the window goes on the first
// side of the spot (right, left, below, above) where it fits on the spot's screen, and is
// moved along that side to stay on screen while the arrow keeps pointing at the spot.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

namespace prasket {

class MapperPopUpWindow : public QWidget {
public:
    enum class Side { Right, Left, Below, Above };

    static constexpr int kContentMargin = 6;
    static constexpr int kCornerRadius = 4;
    static constexpr int kArrowBaseWidth = 32;
    static constexpr int kArrowHeight = 16;
    static constexpr int kDistance = 8;

    // Takes `content` (re-parented into the window) and places it; `owner` is the window the
    // pop-up belongs to.
    MapperPopUpWindow(QWidget* owner, QWidget* content, const QColor& background);

    // Places the window for the spot (global coordinates) and shows it above the owner.
    void showPointingAt(QPoint globalSpot);
    Side side() const { return _side; }
    QWidget* content() const { return _content; }
    const QColor& backgroundColor() const { return _background; }
    // The arrow's tip in the window's coordinates.
    QPoint arrowTip() const { return _arrowTip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize bodySize() const;
    // The window's frame and arrow tip for a side; false when it does not fit on `screenArea`.
    bool placeOnSide(Side side, QPoint spot, const QRect& screenArea, QRect& frame, QPoint& tip) const;
    QRect bodyRect() const;
    void updateShape();

    QWidget* _content;
    QColor _background;
    Side _side = Side::Right;
    QPoint _arrowTip;
};

}  // namespace prasket
