// RoundedDoubleSlider: a range chooser with two knobs on one fader track (the export window's
// in and out points). Knob 0 is the lower and never passes knob 1; they may meet. It draws
// itself (the track and the selected range) and sends its action without writing the
// control table; its ControlMapHelper serves learn clicks only.
//
// RoundedProgress: a playback position shown as a bar growing from the left and set by
// clicking or dragging (the transport panel of each deck). It redraws only when the bar's
// end moves by half a point or more, and is tinted red by a warning level.
//
// Both use the fader's track geometry in the view's own coordinates (y up). Main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ActionObject.h"
#include "ui/FaderTrack.h"
#include "ui/MappableControl.h"

namespace prasket {

class RoundedDoubleSlider : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<RoundedDoubleSlider>>;

    explicit RoundedDoubleSlider(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedDoubleSlider() override;

    // The key is kept, but the range is neither stored nor restored.
    void setUserDefaultsKey(const std::string& key);
    void loadUserDefault() {}
    void saveUserDefault() {}

    double normalisedValue(int index) const;
    double doubleValue(int index) const { return _currentValue[static_cast<size_t>(index & 1)]; }
    void setNormalisedValue(double value, int index);
    // Clamps into the range and against the other knob; a change redraws.
    void setDoubleValue(double value, int index);
    void setMinValue(double value) { _minValue = value; }
    void setMaxValue(double value) { _maxValue = value; }
    double minValue() const { return _minValue; }
    double maxValue() const { return _maxValue; }

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }
    void sendAction();

    bool isHorizontal() const { return track().isHorizontal(); }
    static constexpr double sliderSize() { return FaderTrack::kSliderSize; }
    double trackDistance() const { return track().trackDistance(); }
    QRectF knobTrackRect() const { return track().knobTrackRect(); }
    QRectF knobRect(int index) const { return track().knobRect(normalisedValue(index)); }
    double valueForPoint(const QPointF& point) const;
    // The knob whose centre is nearer; knob 0 on a tie.
    int closestKnobIndex(const QPointF& point) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FaderTrack track() const { return FaderTrack{QSizeF(size())}; }
    void startDrag(const QPointF& point, int index);

    MappableControl mappable_;
    double _radius = 4.0;
    double _minValue = 0.0;
    double _maxValue = 1.0;
    std::array<double, 2> _currentValue{0.0, 1.0};
    bool _dragging = false;
    QPointF _dragPoint;
    double _dragValue = 0.0;
    int _dragIndex = 0;
    Action _action;
    std::string _userDefaultsKey;
};

class RoundedProgress : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<RoundedProgress>>;

    explicit RoundedProgress(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedProgress() override;

    double doubleValue() const { return _value; }
    // Clamps to 0..1; redraws only when the bar's end moves to another half point.
    void setDoubleValue(double value);
    // The bar's end at the last redraw request, in half points.
    int32_t valueXBoundsX2() const { return _valueXBoundsX2; }
    bool isEnabled() const { return _enabled; }
    // The look only: clicks and drags work in either state.
    void setEnabled(bool enabled);
    // Takes effect at the next redraw.
    void setWarningLevel(double level) { _warningLevel = level; }

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    void setAction(Action action) { _action = std::move(action); }

    bool isHorizontal() const { return track().isHorizontal(); }
    static constexpr double sliderSize() { return FaderTrack::kSliderSize; }
    double trackDistance() const { return track().trackDistance(); }
    QRectF knobTrackRect() const { return track().knobTrackRect(); }
    QRectF knobRect() const { return track().knobRect(_value); }
    double valueForPoint(const QPointF& point) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FaderTrack track() const { return FaderTrack{QSizeF(size())}; }
    void performAction();

    MappableControl mappable_;
    QImage _backgroundImage;
    bool _backgroundEnabled = true;
    double _radius = 2.0;
    double _value = 0.0;
    int32_t _valueXBoundsX2 = 0;
    bool _enabled = true;
    double _warningLevel = 0.0;
    bool _dragging = false;
    QPointF _dragPoint;
    double _dragValue = 0.0;
    Action _action;
};

}  // namespace prasket
