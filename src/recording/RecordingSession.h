// The small types that the recording writer and reader share: the session record, the
// time-stamped path changes of a deck or sampler channel, and the state that precedes the first
// record of a recording. Writer and reader both start from the same default state so that a
// delta-encoded render state reads back exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "render/TimedEvent.h"

namespace prasket {

class RenderAttributes;
class RenderSampleChannelsAttributes;
class SupportedInputs;

struct RecordingSessionGlobalData {
    uint32_t numChannels = 0;
    uint32_t numSampleChannels = 0;
    uint32_t numOutputChannels = 1;  // not stored in the file
    uint32_t width = 0;
    uint32_t height = 0;
    double audioOffset = 0.0;  // seconds from the start of the audio capture to the session record
    std::optional<std::string> audioExtension;
    int32_t scalingMethod = 0;
};

// A deck's media path from the event's time on; an empty path records that the deck was emptied.
class MediaChangeEvent : public TimedEvent {
public:
    std::string _mediaPath;
    uint32_t _channel = 0;
};

class SampleChangeEvent : public TimedEvent {
public:
    std::string _samplePath;
    uint32_t _channel = 0;
};

// Each answers null for no session. A session without deck channels has no render state: the
// render-state default logs the failed check and answers null.
std::unique_ptr<RenderAttributes> defaultRenderAttributes(const RecordingSessionGlobalData* session);
std::unique_ptr<RenderSampleChannelsAttributes> defaultSampleChannelsAttributes(
    const RecordingSessionGlobalData* session);
std::unique_ptr<SupportedInputs> defaultSupportedInputs(const RecordingSessionGlobalData* session);

}  // namespace prasket
