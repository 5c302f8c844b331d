// OutputDataRecorder: writes one performance recording. The frame loop hands it, on the
// display-link thread, the state objects of every frame; the recorder stamps them with times
// relative to the first recorded frame, drops those that repeat the last one of their kind and
// queues the rest. Its own writer thread empties the queue thirty times a second and appends one
// chunk per object, encoding the render state, the sampler channels and the analysis inputs as
// deltas against what it wrote before.
//
// A record that cannot be written (full disk, file gone) is lost, and what it left of itself is
// cut off again; the delta baselines only move for records that reached the file, so the next
// record carries the change again. The first write error, with the file and the reason, is kept
// for the recording manager's status and logged; the number of lost records is told at the end,
// in the log and the Messages window.
//
// Threads: addObjectToQueue, setMediaPath, setSamplePath and needsSessionHeader on the
// display-link thread (under the recording manager's lock); beginRecordingToFile and
// finishRecording on the main thread; the writer thread takes _lock only to take one object off
// the queue. One recorder serves one recording.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recording/OverlayRecords.h"
#include "recording/RecordingSession.h"
#include "recording/RecordingTitles.h"

namespace prasket {

class BinaryFileObject;
class QuartzCompositionInputAttributes;
class RenderAttributes;
class RenderSampleAttributes;
class RenderSampleChannelsAttributes;
class SupportedInputs;
class TimedEvent;

class OutputDataRecorder {
public:
    explicit OutputDataRecorder(RecordingTitles titles = registryTitles());
    ~OutputDataRecorder();
    OutputDataRecorder(const OutputDataRecorder&) = delete;
    OutputDataRecorder& operator=(const OutputDataRecorder&) = delete;

    void setAudioExtension(const std::string& extension);
    // Starts the writer thread, which creates the file afresh with the version chunk.
    void beginRecordingToFile(const std::string& path);
    // The audio capture has just started: the session's audio offset is measured from now.
    void updateAudioStartTime();
    bool needsSessionHeader();
    // The recorder keeps the object; the caller must not change it afterwards.
    void addObjectToQueue(std::shared_ptr<RecordingSessionGlobalData> session);
    void addObjectToQueue(std::shared_ptr<RenderAttributes> attributes);
    void addObjectToQueue(std::shared_ptr<TimedEvent> event);
    // The time is the frame's render time; it is made relative like every other time.
    void setMediaPath(const std::optional<std::string>& path, uint32_t channel, double time);
    void setSamplePath(const std::optional<std::string>& path, uint32_t channel, double time);
    // Stops the writer thread after it has written everything still queued.
    void finishRecording();

    uint32_t numWriteErrors() const { return _numLoggedErrors.load(); }
    // The first write error of this recording, for the status line.
    std::optional<std::string> firstWriteError() const;
    // The last record the writer took could not be written: false again once one reaches the
    // file (room was made on the disk). Any thread.
    bool isFailingToWrite() const { return _lastRecordFailed.load(); }

    // Writing, used by the writer thread; each answers whether the chunk reached the file.
    bool writeFileHeaders();
    bool writeSession(const RecordingSessionGlobalData& session);
    bool writeAttributes(const RenderAttributes& attributes);
    bool writeSampleAttributes(const RenderSampleAttributes& attributes);
    bool writeSampleChannelsAttributes(const RenderSampleChannelsAttributes& attributes);
    bool writeSupportedInputs(const SupportedInputs& inputs);
    bool writeMediaChangeEvent(const MediaChangeEvent& event);
    bool writeSampleChangeEvent(const SampleChangeEvent& event);
    // The overlay snapshots, the border fill and the composition inputs.
    bool writeOverlayRecord(const TimedEvent& event);
    // Writes up to n queued objects, everything for -1.
    void writeData(int n);

private:
    using Queued = std::variant<std::shared_ptr<RecordingSessionGlobalData>, std::shared_ptr<RenderAttributes>,
                                std::shared_ptr<TimedEvent>>;

    bool appendRecord(const char* tag, const BinaryFileObject& content);
    bool writeQueued(const Queued& object, std::string& kind);
    // Under _lock: whether an overlay or composition snapshot differs from the last of its kind
    // (which it then replaces) and is to be queued.
    bool acceptOverlay(const std::shared_ptr<TimedEvent>& event);
    void noteWriteError(const std::string& kind);
    void setPath(std::map<uint32_t, std::string>& paths, const std::optional<std::string>& path, uint32_t channel,
                 double time, bool sampler);
    void threadMain();

    const RecordingTitles _titles;
    std::string _dataPath;
    std::string _audioExtension;

    mutable std::mutex _lock;  // the queue, the last-queued references, the first error
    std::deque<Queued> _dataArray;
    std::shared_ptr<RenderSampleAttributes> _renderSampleAttributes;
    std::shared_ptr<RenderSampleChannelsAttributes> _lastSampleChannelsAttributes;
    std::shared_ptr<SupportedInputs> _supportedInputs;
    std::array<std::shared_ptr<TimedEvent>, kOverlayRecordListKinds> _lastOverlays;  // by overlay record kind
    // One entry per composition source (the decks, then the output), made with the session.
    std::vector<std::unique_ptr<QuartzCompositionInputAttributes>> _quartzCompositionInputAttributeArray;
    bool _writtenSessionHeader = false;
    std::optional<std::string> _firstWriteError;

    // Display-link thread only.
    std::map<uint32_t, std::string> _mediaPaths;
    std::map<uint32_t, std::string> _sampleMediaPaths;
    bool _hasFirstRenderTime = false;
    double _firstRenderTime = 0.0;
    bool _hasAudioOffset = false;
    std::atomic<double> _audioStartTime{0.0};

    // Writer thread only, once the session header has made them.
    std::unique_ptr<RenderAttributes> _lastRenderAttributes;
    std::unique_ptr<SupportedInputs> _lastSupportedInputs;
    std::unique_ptr<RenderSampleChannelsAttributes> _lastWriteSampleChannelsAttributes;
    std::string _lastWriteReason;  // why the last record failed

    std::thread _thread;
    std::mutex _wakeLock;
    std::condition_variable _wake;
    bool _shouldThreadRun = false;
    std::atomic<uint32_t> _numLoggedErrors{0};
    std::atomic<bool> _lastRecordFailed{false};
};

}  // namespace prasket
