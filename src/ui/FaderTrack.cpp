/*
 * Converts between a normalised value and a place on the track, measuring along the longer side; a
 * square counts as vertical. Drawing, pressing and dragging share trackDistance(), so they agree
 * on where the knob's travel ends.
 */
#include "ui/FaderTrack.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DebugLogger.h"

namespace prasket {

QRectF FaderTrack::knobRect(double normalisedValue) const
{
    // Rounding moves the knob by whole points: a track 100 wide has a travel of 86, so 0.5 gives
    // 43 and the knob covers 44 to 56.
    const double offset = std::round(trackDistance() * normalisedValue);
    const QRectF track = knobTrackRect();
    if (isHorizontal()) return QRectF(track.x() + offset, track.y(), kSliderSize, track.height());
    return QRectF(track.x(), track.y() + offset, track.width(), kSliderSize);
}

std::optional<double> FaderTrack::valueForPoint(const QPointF& point, std::source_location caller) const
{
    const double distance = trackDistance();
    if (distance <= 0) {
        DebugLogger::logMessage(std::string("Error in RoundedSlider valueForPoint (") + caller.file_name() + ":" +
                                std::to_string(caller.line()) + ")");
        return std::nullopt;
    }
    const QRectF track = knobTrackRect();
    const double along = isHorizontal() ? point.x() - track.x() : point.y() - track.y();
    // Half the knob comes off so that the value belongs to its centre: on that track x = 50 gives
    // (49 - 6) / 86 = 0.5.
    return std::clamp((along - kSliderSize * 0.5) / distance, 0.0, 1.0);
}

std::optional<double> FaderTrack::draggedValue(double startValue, const QPointF& from, const QPointF& to) const
{
    const double distance = trackDistance();
    if (distance <= 0) return std::nullopt;
    const double delta = isHorizontal() ? to.x() - from.x() : to.y() - from.y();
    return std::clamp(startValue + delta / distance, 0.0, 1.0);
}

}  // namespace prasket
