// NSCustomButton: the button of every panel and window (transport, links, panel toggles,
// presets, sampler, sequencer, mixer FX, window widgets, text buttons, check boxes). Its whole
// look is chosen by one number, the button type: the current theme draws the background for
// the button's state and then has NSCustomButtonCell draw the type's glyph or title.
//
// A button toggles its state (0 off, 1 on) on a click released inside it and then sends its
// action; a momentary button turns on and sends its action at the press, and turns off at the
// release without a second action. Either way the state is written into the button's control
// before the action runs. In mapping mode (or on an Alt-click) the press starts MIDI learn
// instead. A disabled button ignores the mouse.
//
// NSCustomBackgroundView: a plain view that draws a one-point frame around registered views.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ActionObject.h"
#include "ui/ViewOutlines.h"
#include "ui/MappableControl.h"

class QColor;

namespace prasket {

class ViewPainter;

// The button's drawing inputs: glyph type, sub-type, corner flags, state, enabled flag, title
// and image. Types 0-44 have glyphs; 45 (a new cell) and above draw none.
class NSCustomButtonCell {
public:
    static constexpr uint32_t kNewCellType = 45;

    uint32_t CBType() const { return _cbType; }
    // True when the type changed.
    bool setCBType(uint32_t type);
    uint32_t CBSubType() const { return _cbSubType; }
    void setCBSubType(uint32_t subType) { _cbSubType = subType; }
    // Corners kept square by owners of paired buttons; the theme's drawing does not use them.
    void setCornerFill(bool tl, bool tr, bool bl, bool br);
    bool fillTL() const { return _fillTL; }
    bool fillTR() const { return _fillTR; }
    bool fillBL() const { return _fillBL; }
    bool fillBR() const { return _fillBR; }

    int state() const { return _state; }
    void setState(int state) { _state = state; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    const QString& title() const { return _title; }
    void setTitle(const QString& title) { _title = title; }
    // The image of type 36.
    const QImage& image() const { return _image; }
    void setImage(const QImage& image) { _image = image; }

    // Glyph drawing in a flipped view (y down). Directions: 0 down, 1 up, 2 left, 3 right;
    // other directions draw nothing.
    static void drawRectInRect(ViewPainter& view, const QRectF& rect, const QColor& color);
    static void drawTriangleInRect(ViewPainter& view, const QRectF& rect, const QColor& color, uint32_t direction);
    static void drawTriangle(ViewPainter& view, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                             const QColor& color);
    // The glyph of the cell's type inside `rect` (inset by one point) in `color`; the title in
    // capitals when `uppercaseText`. `lower` has no effect.
    static void drawButtonInner(ViewPainter& view, const QRectF& rect, bool lower, const QColor& color,
                                const NSCustomButtonCell& cell, bool uppercaseText);

private:
    uint32_t _cbType = kNewCellType;
    uint32_t _cbSubType = 0;
    bool _fillTL = false;
    bool _fillTR = false;
    bool _fillBL = false;
    bool _fillBR = false;
    int _state = 0;
    bool _enabled = true;
    QString _title;
    QImage _image;
};

class NSCustomButton : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<NSCustomButton>>;

    explicit NSCustomButton(const QRect& frame, QWidget* parent = nullptr);
    ~NSCustomButton() override;

    void setInstantaneous(bool instantaneous) { _isInstantaneous = instantaneous; }
    bool isInstantaneous() const { return _isInstantaneous; }
    // A changed type redraws; the same type does nothing.
    void setCBType(uint32_t type);
    uint32_t CBType() const { return _cell.CBType(); }
    void setCBSubType(uint32_t subType) { _cell.setCBSubType(subType); }
    uint32_t CBSubType() const { return _cell.CBSubType(); }
    void setCornerFill(bool tl, bool tr, bool bl, bool br) { _cell.setCornerFill(tl, tr, bl, br); }

    int state() const { return _cell.state(); }
    // Owners set the state without an action (the next doAction pushes it).
    void setState(int state);
    bool isEnabled() const { return _cell.isEnabled(); }
    void setEnabled(bool enabled);
    const QString& title() const { return _cell.title(); }
    void setTitle(const QString& title);
    void setImage(const QImage& image);
    const NSCustomButtonCell& cell() const { return _cell; }

    void setControlKey(const std::string& key);
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }
    // Writes on (state 1) or off into the control.
    void syncState();
    // Writes the state, then sends the action; true when an action was sent.
    bool sendAction();
    bool doAction() { return sendAction(); }

    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void nextState();

    MappableControl mappable_;
    NSCustomButtonCell _cell;
    bool _isInstantaneous = false;
    bool _tracking = false;
    Action _action;
};

class NSCustomBackgroundView : public QWidget {
public:
    explicit NSCustomBackgroundView(const QRect& frame, QWidget* parent = nullptr);
    // Frames `view` from now on; a null view is ignored. The view must outlive this one or
    // stay its sibling (frames are read at each drawing).
    void frameWindow(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewOutlines _frameWindowArray;
};

}  // namespace prasket
