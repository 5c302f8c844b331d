// The records of the overlay snapshots and of the composition inputs in a recording: the image,
// text and composition overlays with their change events, the border fill and the generated
// controls of each composition source. Unlike the render state these records are not deltas:
// every record holds every field, because the recorder only writes one when something changed.
// The recorder encodes with these functions on its writer thread, the reader decodes while
// loading. No state, no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "recording/RecordingTitles.h"

namespace prasket {

class BinaryFileObject;
class TimedEvent;

enum class OverlayRecordKind : uint8_t {
    GraphicChange,
    GraphicAttributes,
    TextChange,
    TextAttributes,
    BorderFill,
    CompositionChange,
    CompositionAttributes,
    CompositionInput,
};
// The kinds kept in one list each by the reader; the composition inputs have one list per source.
constexpr size_t kOverlayRecordListKinds = 7;

namespace overlayrecords {

// The kind of an overlay or composition snapshot; none for every other object.
std::optional<OverlayRecordKind> kindOf(const TimedEvent& event);
std::optional<OverlayRecordKind> kindForTag(std::string_view tag);
const char* tagOf(OverlayRecordKind kind);
// The class name, for the write-error line.
const char* classNameOf(OverlayRecordKind kind);

// The record content of one snapshot; false when the object is not of an overlay kind.
bool encode(const TimedEvent& event, const RecordingTitles& titles, BinaryFileObject& content);
// A new object from one record of the tag's kind. A composition-input record without its
// channel gives nothing (it cannot be filed under a source).
std::shared_ptr<TimedEvent> decode(OverlayRecordKind kind, BinaryFileObject& record, const RecordingTitles& titles);

}  // namespace overlayrecords
}  // namespace prasket
