// RoundedSlider: the themed fader, horizontal when wider than high (a square one is
// vertical), with a square-ended knob 12 points long that runs over the inner track without
// overhang. The current theme draws it; it is bound to one control of the control table for
// MIDI mapping and, optionally, to a user default that keeps its value.
//
// Geometry is in the view's own coordinates, y growing upward (the view is not flipped), so
// a vertical fader's minimum is at the bottom. Mouse points are converted into them once.
//
// Value out: when the user moves the fader it writes its normalised value into its control
// (through its ControlMapHelper) and then sends its action. Value in: owners move it with
// setDoubleValue, which sends nothing, so a change that came from the control table is
// never written back as the fader's own.
//
// Main thread only.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "core/ActionObject.h"
#include "ui/FaderTrack.h"
#include "ui/MappableControl.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class RoundedSlider : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<RoundedSlider>>;

    explicit RoundedSlider(const QRect& frame, QWidget* parent = nullptr);
    ~RoundedSlider() override;

    // The user default that keeps the value, read at once when the key changes and written
    // on every change. The store is the standard one unless set (before the key).
    void setUserDefaults(platform::UserDefaults* defaults) { userDefaults_ = defaults; }
    void setUserDefaultsKey(const std::string& key);
    void loadUserDefault();
    void saveUserDefault();

    // (value - min) / (max - min), 0 when the range is not positive.
    double normalisedValue() const;
    double doubleValue() const { return _currentValue; }
    void setNormalisedValue(double value);
    // Clamps to the range; a changed value redraws and is written to the user default.
    void setDoubleValue(double value);
    // A new bound neither re-clamps nor redraws; the next setDoubleValue clamps.
    void setMinValue(double value);
    void setMaxValue(double value);
    double minValue() const { return _minValue; }
    double maxValue() const { return _maxValue; }
    // The bar style, kept for the owners; the dark theme draws every fader alike.
    void setSliderBarType(uint32_t type);
    uint32_t sliderBarType() const { return _barType; }

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }

    // Geometry, read by the theme's fader drawing.
    bool isHorizontal() const;
    static constexpr double sliderSize() { return FaderTrack::kSliderSize; }
    double trackDistance() const;
    QRectF knobTrackRect() const;
    QRectF knobRect() const;
    // The normalised value whose knob centre lies under `point` (view coordinates).
    double valueForPoint(const QPointF& point) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

    // Writes the normalised value into the control.
    void syncControlDefinition();
    // Writes the control, then sends the action with the fader; true when an action was sent.
    bool sendAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF viewPoint(const QMouseEvent& event) const;
    FaderTrack track() const { return FaderTrack{QSizeF(size())}; }
    platform::UserDefaults& userDefaults() const;
    void startDrag(const QPointF& point);

    MappableControl mappable_;
    uint32_t _barType = 3;
    double _minValue = 0.0;
    double _maxValue = 1.0;
    double _currentValue = 0.5;
    bool _dragging = false;
    QPointF _dragPoint;
    double _dragValue = 0.0;
    Action _action;
    std::string _userDefaultsKey;
    platform::UserDefaults* userDefaults_ = nullptr;
};

}  // namespace prasket
