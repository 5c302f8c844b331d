// Feeds arbitrary bytes to the performance recording reader as a recording file, then thins it
// and asks its lookups. Neither may crash, leak, read out of bounds or allocate beyond what the
// file's bytes can justify, whatever counts and sizes they claim.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/DebugLogger.h"
#include "fuzz/MemoryFile.h"
#include "recording/OutputDataReader.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"

// The reader logs why a file failed; the log file is no part of what is fuzzed.
void prasket::DebugLogger::logMessage(const std::optional<std::string>&) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!prasket::fuzz::storeInput(data, size)) return 0;
    prasket::RecordingTitles titles;
    titles.effectTitle = [](uint32_t tag) { return tag == 3 ? std::string("Blur") : std::string(); };
    titles.effectTag = [](const std::string& title) { return title == "Blur" ? 3u : 0u; };
    prasket::OutputDataReader reader(titles);
    if (reader.readFile(prasket::fuzz::inputPath())) return 0;
    reader.thinData();
    for (const double time : {-1.0, 0.0, reader.duration() * 0.5, reader.duration(), reader.duration() + 1.0}) {
        (void)reader.renderAttributesForTime(time);
        (void)reader.renderSampleChannelsAttributesForTime(time);
        (void)reader.renderSampleAttributesForTime(time);
        (void)reader.supportedInputsForTime(time);
        for (uint32_t channel = 0; channel < 3; ++channel) {
            (void)reader.mediaPathForTime(time, channel);
            (void)reader.samplePathForTime(time, channel);
            double start = 0, end = 0;
            reader.mediaCutPoints(time, channel, &start, &end);
            reader.qcOverlayCutPoints(time, channel, &start, &end);
            (void)reader.quartzCompositionInputAttributesForTime(time, channel, start, end);
        }
        (void)reader.graphicChangeEventForTime(time);
        (void)reader.graphicOverlayAttributesForTime(time);
        (void)reader.textChangeEventForTime(time);
        (void)reader.textOverlayAttributesForTime(time);
        (void)reader.quartzCompositionOverlayChangeEventForTime(time);
        (void)reader.quartzCompositionOverlayAttributesForTime(time);
        (void)reader.borderFillAttributesForTime(time);
    }
    return 0;
}
