// A performance recording written by the real recorder without a frame loop: deck A shows one
// media file for the whole recording, 60 states a second, its media time running from
// `firstMediaTime`. Header-only, for the recording tests and the export benchmark.
#pragma once

#include <memory>
#include <string>

#include "recording/OutputDataRecorder.h"
#include "recording/RecordingSession.h"
#include "render/RenderAttributes.h"

namespace prasket::test {

inline void writeDeckRecording(const std::string& path, const std::string& media, double seconds, uint32_t width,
                               uint32_t height, double firstMediaTime = 0.0)
{
    OutputDataRecorder recorder;
    recorder.beginRecordingToFile(path);
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    session->numSampleChannels = 8;
    session->width = width;
    session->height = height;
    recorder.addObjectToQueue(session);
    const double origin = 100.0;  // the recorder makes the times relative to the first frame
    for (int frame = 0; frame <= int(seconds * 60); ++frame) {
        const double time = frame / 60.0;
        auto state = std::make_shared<RenderAttributes>(2);
        state->transitionAttributes()->renderTime = origin + time;
        RenderChannelAttributes* deckA = state->channelAttributes(0);
        deckA->mediaTime = deckA->mediaRenderTime = firstMediaTime + time;
        deckA->mix = 1.0f;
        deckA->velocity = 1.0f;
        recorder.addObjectToQueue(state);
        recorder.setMediaPath(media, 0, origin + time);
    }
    recorder.finishRecording();
}

}  // namespace prasket::test
