// FaderTrack: the track geometry that the fader and its range and position variants share, in
// the view's own coordinates (y up): horizontal when wider than high, a square-ended knob 12
// points long running over the bounds inset by one point without overhang.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <source_location>

namespace prasket {

struct FaderTrack {
    static constexpr double kSliderSize = 12.0;

    QSizeF size;

    bool isHorizontal() const { return size.width() > size.height(); }
    // The knob's travel: the length less the knob and the one-point rims.
    double trackDistance() const { return (isHorizontal() ? size.width() : size.height()) - kSliderSize - 2; }
    QRectF knobTrackRect() const { return QRectF(QPointF(), size).adjusted(1, 1, -1, -1); }
    // The knob at a normalised value, offset by whole points.
    QRectF knobRect(double normalisedValue) const;
    // The normalised value whose knob centre lies under `point`, clamped to 0..1. A track too
    // short for its knob is a layout error: it is logged with the caller's place and nothing
    // is answered, so a click leaves the value alone rather than stopping the show.
    std::optional<double> valueForPoint(const QPointF& point,
                                        std::source_location caller = std::source_location::current()) const;
    // The normalised value after a drag by `delta` points along the track from `startValue`;
    // nothing when the track is too short.
    std::optional<double> draggedValue(double startValue, const QPointF& from, const QPointF& to) const;
};

}  // namespace prasket
