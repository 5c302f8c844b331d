/*
 * Allocates the deck, sampler and supported-input state for a session record, sized by its channel
 * counts, and hands ownership to the caller. Null comes back for a missing session or a count
 * above 255, so the result needs a test before use.
 */
#include "recording/RecordingSession.h"

#include "core/DebugLogger.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

std::unique_ptr<RenderAttributes> defaultRenderAttributes(const RecordingSessionGlobalData* session)
{
    if (!session) return nullptr;
    // Counts from 1 to 255 pass; a session with no decks is refused here.
    if (session->numChannels == 0 || session->numChannels > 255) {
        DebugLogger::logMessage("Error: Invalid number of channels (recordingSessionGlobalData->numChannels <= 0)");
        return nullptr;
    }
    auto attributes = std::make_unique<RenderAttributes>(int32_t(session->numChannels));
    for (uint32_t channel = 0; channel < attributes->numChannels(); ++channel) {
        RenderChannelAttributes* record = attributes->channelAttributes(channel);
        InitRenderChannelAttributes(record);
        // Set on top of what the Init call leaves. Delta-encoded recordings build on these values,
        // so changing one alters how existing files read back.
        record->mix = 0.5f;
        record->brightness = 1.0f;
        record->frameBlending = 1;
    }
    InitRenderTransitionAttributes(attributes->transitionAttributes());
    attributes->transitionAttributes()->mix = 0.5f;
    return attributes;
}

std::unique_ptr<RenderSampleChannelsAttributes> defaultSampleChannelsAttributes(
    const RecordingSessionGlobalData* session)
{
    // Unlike the decks, zero sampler channels are accepted.
    if (!session || session->numSampleChannels > 255) return nullptr;
    return std::make_unique<RenderSampleChannelsAttributes>(int32_t(session->numSampleChannels));
}

std::unique_ptr<SupportedInputs> defaultSupportedInputs(const RecordingSessionGlobalData* session)
{
    if (!session || session->numChannels > 255) return nullptr;
    return std::make_unique<SupportedInputs>(session->numChannels);
}

}  // namespace prasket
