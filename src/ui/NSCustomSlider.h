// NSCustomSlider: the platform slider in the panels' style, a dark rounded bar with a small
// bitmap knob, made MIDI-mappable as ControllableSlider is (it writes its normalised value
// before its action). It draws itself and shows no mapping overlay.
//
// NSCustomProgressSlider: a flat progress bar that seeks: a grey frame, the elapsed part from
// the left in a colour that turns from dark grey to red as the warning level rises, the rest
// black, no knob. Clicking or dragging anywhere on the bar moves the value (0..1) there and
// sends the action. Not mappable.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <memory>

#include "core/ActionObject.h"
#include "ui/ControllableControls.h"

namespace prasket {

class NSCustomSlider : public ControllableSlider {
public:
    explicit NSCustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The knob bitmaps shared by all sliders: 1 for horizontal sliders, 2 for vertical ones.
    static const QImage& knobImage(bool vertical);
    // The bar drawn at the slider's size, cached until the size changes.
    const QImage& backgroundImage() const { return _backgroundImage; }
    static constexpr double kRadius = 4.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _backgroundImage;
};

class NSCustomProgressSlider : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<NSCustomProgressSlider>>;

    explicit NSCustomProgressSlider(const QRect& frame, QWidget* parent = nullptr);

    double doubleValue() const { return _value; }
    // Clamps to 0..1 and redraws.
    void setDoubleValue(double value);
    // 0 no warning, 1 full warning; takes effect at the next redraw.
    void setWarningLevel(double level) { _warningLevel = level; }
    double warningLevel() const { return _warningLevel; }
    bool isEnabled() const { return _enabled; }
    // A disabled bar ignores the mouse.
    void setEnabled(bool enabled);
    void setAction(Action action) { _action = std::move(action); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The inner area of the bar: the bounds less three points at top and bottom and the frame.
    QRectF innerRect() const;
    void trackTo(double x);

    double _value = 0.0;
    double _warningLevel = 0.0;
    bool _enabled = true;
    bool _tracking = false;
    Action _action;
};

}  // namespace prasket
