// OutputDataReader: loads a performance recording written by OutputDataRecorder, thins the
// per-frame render states where interpolation replays them exactly, and answers what the output
// looked like at any time: the render state interpolated between the two snapshots around the
// time, the sampler channels, the media on every deck and sampler channel, the overlays and the
// analysis inputs in force, and the composition inputs of the composition loaded at the time.
// Before export the missing media can be re-pointed at relocated files.
//
// Every count and size in the file is bounded before anything is allocated for it; a file that
// cannot be opened, is empty, is of a newer version or holds no session fails to load with an
// error text instead of reading as an empty success.
//
// Threads: loading and thinning on one thread; then queries from one thread at a time (they
// build their lookup tables on first use). The progress value may be read by another thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/OverlayRecords.h"
#include "recording/RecordingSession.h"
#include "recording/RecordingTitles.h"
#include "render/TimedEvent.h"

namespace prasket {

class BinaryFileObject;
class BorderFillAttributes;
class GraphicChangeEvent;
class GraphicOverlayAttributes;
class QuartzCompositionInputAttributes;
class QuartzCompositionOverlayAttributes;
class QuartzCompositionOverlayChangeEvent;
class RenderAttributes;
class RenderSampleAttributes;
class RenderSampleChannelAttributes;
class RenderSampleChannelsAttributes;
class SupportedInputs;
class TextChangeEvent;
class TextOverlayAttributes;

class OutputDataReader {
public:
    static constexpr const char* kReadErrorText = "An error was encountered while importing the file.";
    // Deck and sampler channels a session may declare; a file with more is not a recording.
    static constexpr uint32_t kMaxChannels = 16;
    // About nine hours at 60 frames a second.
    static constexpr size_t kMaxSnapshots = 2'000'000;

    explicit OutputDataReader(RecordingTitles titles = registryTitles());
    ~OutputDataReader();
    OutputDataReader(const OutputDataReader&) = delete;
    OutputDataReader& operator=(const OutputDataReader&) = delete;

    // Loads the file once; nothing on success, else the error text (the details go to the log).
    std::optional<std::string> readFile(const std::string& path, std::atomic<float>* progress = nullptr);
    // Removes the snapshots that interpolation between their neighbours replays.
    void thinData(std::atomic<float>* progress = nullptr);

    uint32_t version() const { return _version; }
    double duration() const { return _duration; }
    const RecordingSessionGlobalData* session() const { return _session.get(); }
    std::string audioExtension() const;
    uint32_t mediaChannels() const { return _numChannels; }
    size_t snapshotCount() const { return _dataArray.size(); }
    const RenderAttributes* snapshot(size_t index) const;

    // The snapshot in force: the last not after the time, 0 before the first; -1 without any.
    int64_t indexOfRenderAttributesForTime(double time) const;
    static void interpolate(const RenderAttributes& a, const RenderAttributes& b, RenderAttributes& target,
                            double time);
    std::unique_ptr<RenderAttributes> renderAttributesForTime(double time) const;
    const RenderSampleAttributes* renderSampleAttributesForTime(double time);
    std::unique_ptr<RenderSampleChannelsAttributes> renderSampleChannelsAttributesForTime(double time);
    static void interpolateSampleChannel(const RenderSampleChannelAttributes& a, const RenderSampleChannelAttributes& b,
                                         RenderSampleChannelAttributes& target, double time);
    const SupportedInputs* supportedInputsForTime(double time);
    // The empty text for none.
    std::string mediaPathForTime(double time, uint32_t channel);
    std::string samplePathForTime(double time, uint32_t channel);
    // The period during which the deck's media at the time stays loaded; NO when the deck has no
    // media change.
    bool mediaCutPoints(double time, uint32_t channel, double* startTime, double* endTime);

    // The overlay state in force at the time; null when the recording has none of the kind.
    const GraphicChangeEvent* graphicChangeEventForTime(double time);
    const GraphicOverlayAttributes* graphicOverlayAttributesForTime(double time);
    const TextChangeEvent* textChangeEventForTime(double time);
    const TextOverlayAttributes* textOverlayAttributesForTime(double time);
    const QuartzCompositionOverlayChangeEvent* quartzCompositionOverlayChangeEventForTime(double time);
    const QuartzCompositionOverlayAttributes* quartzCompositionOverlayAttributesForTime(double time);
    const BorderFillAttributes* borderFillAttributesForTime(double time);
    // The period during which the output's composition overlay at the time stays loaded; the
    // channel must be the output's (the number of deck channels). NO when unknown.
    bool qcOverlayCutPoints(double time, uint32_t channel, double* startTime, double* endTime);
    // The composition inputs recorded for the composition loaded from start to end on the
    // channel (the decks, then the output): null when none were recorded in that period.
    const QuartzCompositionInputAttributes* quartzCompositionInputAttributesForTime(double time, uint32_t channel,
                                                                                    double startTime, double endTime);

    // The media paths of the recording that do not exist, once per event naming them.
    std::vector<std::string> missingFilesArray() const;
    // Re-points every event naming an original path; nothing unless both lists are equally long.
    void relocateMissingFiles(const std::vector<std::string>& original, const std::vector<std::string>& relocated);

private:
    bool load(const std::string& path, std::atomic<float>* progress, std::string& problem);
    void readSession(BinaryFileObject& record);
    void readRenderAttributes(BinaryFileObject& record);
    void readSampleAttributes(BinaryFileObject& record);
    void readSampleChannel(BinaryFileObject& record);
    void readSupportedInputs(BinaryFileObject& record);
    void readMediaChange(BinaryFileObject& record, bool sampler);
    void readOverlay(OverlayRecordKind kind, BinaryFileObject& record);
    const TimedEvent* overlayForTime(OverlayRecordKind kind, double time);
    bool isRedundant(const RenderAttributes& a, RenderAttributes& m, const RenderAttributes& b) const;
    template <class Event>
    std::string pathForTime(double time, uint32_t channel, const std::vector<std::shared_ptr<Event>>& events,
                            std::vector<std::unique_ptr<TimedEventArray>>& tables, uint32_t channels);

    const RecordingTitles _titles;
    uint32_t _version = 0;
    double _duration = 0.0;
    uint32_t _numChannels = 0;
    uint32_t _numSampleChannels = 0;
    std::unique_ptr<RecordingSessionGlobalData> _session;

    // Running state while loading.
    std::unique_ptr<RenderAttributes> _runningRender;
    std::unique_ptr<RenderSampleChannelsAttributes> _runningSampleChannels;
    std::unique_ptr<SupportedInputs> _runningInputs;

    std::vector<std::unique_ptr<RenderAttributes>> _dataArray;
    std::vector<std::shared_ptr<RenderSampleAttributes>> _sampleAttributesArray;
    std::vector<std::vector<std::shared_ptr<RenderSampleChannelAttributes>>> _sampleDataArrays;
    std::vector<std::shared_ptr<SupportedInputs>> _supportedInputsArray;
    std::vector<std::shared_ptr<MediaChangeEvent>> _mediaChangeArray;
    std::vector<std::shared_ptr<SampleChangeEvent>> _sampleChangeArray;
    std::array<std::vector<std::shared_ptr<TimedEvent>>, kOverlayRecordListKinds> _overlayArrays;
    // One list per composition source: the decks, then the output.
    std::vector<std::vector<std::shared_ptr<QuartzCompositionInputAttributes>>> _quartzCompositionInputArrays;

    std::unique_ptr<TimedEventArray> _sampleAttributesEventArray;
    std::unique_ptr<TimedEventArray> _supportedInputsTimedEventArray;
    std::vector<std::unique_ptr<TimedEventArray>> _sampleDataEventArrays;
    std::vector<std::unique_ptr<TimedEventArray>> _mediaChangeTimedEventArrays;
    std::vector<std::unique_ptr<TimedEventArray>> _sampleChangeTimedEventArrays;
    std::array<std::unique_ptr<TimedEventArray>, kOverlayRecordListKinds> _overlayTimedEventArrays;
    std::vector<std::unique_ptr<TimedEventArray>> _quartzCompositionInputTimedEventArrays;
};

}  // namespace prasket
