// Change events of the overlay content: a new overlay image, a new text or font, a new overlay
// composition. The frame loop makes one when the overlays window reports a change; the recorder
// queues it unless it equals the last event of its kind, and the reading side replays it at its
// render time. Made on the display-link thread, then only read. No lock.
//
// A path or text may be absent (no string at all), which is not the same as the empty string:
// the overlays window reports "no composition" as an absent path.
#pragma once

#include <optional>
#include <string>

#include "render/TimedEvent.h"

namespace prasket {

class GraphicChangeEvent : public TimedEvent {
public:
    const std::optional<std::string>& graphicPath() const { return _graphicPath; }
    void setGraphicPath(std::optional<std::string> path) { _graphicPath = std::move(path); }
    // Equal when both paths are present with the same text; a null event is unequal.
    bool isEqualToEvent(const GraphicChangeEvent* other) const;

private:
    std::optional<std::string> _graphicPath{std::string()};
};

class TextChangeEvent : public TimedEvent {
public:
    const std::optional<std::string>& textString() const { return _textString; }
    const std::optional<std::string>& fontString() const { return _fontString; }
    void setTextString(std::optional<std::string> text) { _textString = std::move(text); }
    void setFontString(std::optional<std::string> font) { _fontString = std::move(font); }
    // Equal when both texts and both fonts are present and the same; a null event is unequal.
    bool isEqualToEvent(const TextChangeEvent* other) const;

private:
    std::optional<std::string> _textString{std::string()};
    std::optional<std::string> _fontString{std::string()};
};

class QuartzCompositionOverlayChangeEvent : public TimedEvent {
public:
    const std::optional<std::string>& quartzCompositionPath() const { return _quartzCompositionPath; }
    void setQuartzCompositionPath(std::optional<std::string> path) { _quartzCompositionPath = std::move(path); }
    // "No composition" may be told by an absent or an empty path: against an event without a
    // path, this event is equal when its own path is absent or empty. Otherwise equal when both
    // paths are present with the same text.
    bool isEqualToEvent(const QuartzCompositionOverlayChangeEvent& other) const;

private:
    std::optional<std::string> _quartzCompositionPath{std::string()};
};

}  // namespace prasket
