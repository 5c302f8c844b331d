/*
 * Queues a performance's session, per-frame render states and change events, and writes them as
 * tagged records to one file from a background thread. The adding calls shift times so the first
 * render state is at zero, drop overlay, sampler and input events equal to the last one queued,
 * and push under _lock; the thread pops in the same order, and a write method per kind encodes the
 * record for appendRecord. Render states, sampler channels and supported inputs are stored as
 * differences from baselines that follow what was written. The session must be queued before
 * render states and supported inputs, because writing it creates their baselines. finishRecording
 * lets the thread drain the queue and joins it.
 */
#include "recording/OutputDataRecorder.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"
#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "recording/OverlayRecords.h"
#include "recording/RecordingChunks.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

namespace rc = recordingchunks;

namespace {

// Twenty objects every thirtieth of a second paces the writer at no more than about 600 records a
// second, and the limit lets it look at the stop flag between passes even while the queue is long.
constexpr int kObjectsPerPass = 20;
constexpr double kPassInterval = 1.0 / 30.0;

// Differs at the field's own width; NaN always counts as a change.
template <class T>
bool differs(T a, T b)
{
    // Positive and negative zero compare equal here, so a change of sign alone on a zero is not
    // recorded.
    return !(a == b);
}

// A NaN in any of the numbers makes this false even against an exact copy, so such a slot is
// recorded again with every frame.
bool sameEffect(const RenderEffectAttributes& a, const RenderEffectAttributes& b)
{
    return a.effectTag == b.effectTag && a.mix == b.mix && a.blendMode == b.blendMode && a.value1 == b.value1 &&
           a.value2 == b.value2;
}

// One effect slot against its baseline copy: a "coFX" with the slot number and the changed
// fields, added to `parent`. The baseline takes each field that made it into the record.
void addEffect(BinaryFileObject& parent, const RenderEffectAttributes& effect, RenderEffectAttributes& baseline,
               uint8_t slot, const RecordingTitles& titles)
{
    // An unchanged slot leaves no trace in the record; whoever replays the file has to keep the
    // slot's earlier values.
    if (sameEffect(effect, baseline)) return;
    BinaryFileObject record(rc::kSubRecordCapacity);
    // The slot number comes first because the changed fields mean nothing without it; if it does
    // not fit, the slot is given up and its baseline stays.
    if (!rc::addByte(record, "fxID", slot)) return;
    // Collects just the fields that fitted. If mix goes from 0.5 to 0.7 and is added but value1 no
    // longer fits, this holds mix 0.7 with the old value1, so value1 still differs at the next
    // frame and is tried again.
    RenderEffectAttributes written = baseline;
    if (differs(effect.effectTag, baseline.effectTag) &&
        rc::addText(record, "fxFX", titles.titleForEffect(effect.effectTag)))
        written.effectTag = effect.effectTag;
    if (differs(effect.mix, baseline.mix) && rc::addFloat64(record, "fxMX", effect.mix)) written.mix = effect.mix;
    if (differs(effect.blendMode, baseline.blendMode) && rc::addText(record, "fxBM", blendModeTitle(effect.blendMode)))
        written.blendMode = effect.blendMode;
    if (differs(effect.value1, baseline.value1) && rc::addFloat64(record, "fxV1", effect.value1))
        written.value1 = effect.value1;
    if (differs(effect.value2, baseline.value2) && rc::addFloat64(record, "fxV2", effect.value2))
        written.value2 = effect.value2;
    // Fields that fitted the slot's record count for nothing if that record does not fit its
    // parent, so the baseline moves only here.
    if (rc::addRecord(parent, "coFX", record)) baseline = written;
}

// Adds an "oCHA" with the channel number and the fields that differ from the baseline. Unlike an
// effect slot, a channel without changes still gets its record, holding just the number.
void addChannel(BinaryFileObject& parent, uint8_t index, const RenderChannelAttributes& channel,
                RenderChannelAttributes& baseline, const RecordingTitles& titles)
{
    BinaryFileObject record(rc::kSubRecordCapacity);
    if (!rc::addByte(record, "cIDN", index)) return;
    RenderChannelAttributes written;
    CopyRenderChannelAttributes(&baseline, &written);
    if (differs(channel.mediaRenderTime, baseline.mediaRenderTime) &&
        rc::addFloat64(record, "cRTM", channel.mediaRenderTime))
        written.mediaRenderTime = channel.mediaRenderTime;
    if (differs(channel.mediaTime, baseline.mediaTime) && rc::addFloat64(record, "cTME", channel.mediaTime))
        written.mediaTime = channel.mediaTime;
    if (differs(channel.mix, baseline.mix) && rc::addFloat64(record, "cMIX", channel.mix)) written.mix = channel.mix;
    if (differs(channel.brightness, baseline.brightness) && rc::addFloat64(record, "cBRT", channel.brightness))
        written.brightness = channel.brightness;
    if (differs(channel.velocity, baseline.velocity) && rc::addFloat64(record, "cVEL", channel.velocity))
        written.velocity = channel.velocity;
    if (differs(channel.beat, baseline.beat) && rc::addFloat32(record, "gBET", channel.beat))
        written.beat = channel.beat;
    // Effects are compared with the copies inside written, not with the baseline itself. addEffect
    // advances those copies at once, and they reach the channel's baseline only if the whole
    // channel record fits below.
    addEffect(record, channel.channelEffect, written.channelEffect, 0, titles);
    // Slot numbers keep the groups apart: 0 is the channel's own effect, 32 to 41 are the ten
    // mixer effects, so mixer slot 3 is stored as 35.
    for (uint8_t slot = 0; slot < 10; ++slot)
        addEffect(record, channel.mixerFXEffects[slot], written.mixerFXEffects[slot], uint8_t(32 + slot), titles);
    if (rc::addRecord(parent, "oCHA", record)) CopyRenderChannelAttributes(&written, &baseline);
}

// Works like addChannel for the single transition of a render state. Its record carries no number,
// so it can end up empty when nothing changed.
void addTransition(BinaryFileObject& parent, const RenderTransitionAttributes& transition,
                   RenderTransitionAttributes& baseline, const RecordingTitles& titles)
{
    BinaryFileObject record(rc::kSubRecordCapacity);
    RenderTransitionAttributes written;
    CopyRenderTransitionAttributes(&baseline, &written);
    if (differs(transition.transitionTag, baseline.transitionTag) &&
        rc::addText(record, "tNAM", titles.titleForTransition(transition.transitionTag)))
        written.transitionTag = transition.transitionTag;
    if (differs(transition.mix, baseline.mix) && rc::addFloat64(record, "tMIX", transition.mix))
        written.mix = transition.mix;
    if (differs(transition.value1, baseline.value1) && rc::addFloat64(record, "tV01", transition.value1))
        written.value1 = transition.value1;
    if (differs(transition.holdIndex, baseline.holdIndex) && rc::addByte(record, "tHIX", transition.holdIndex))
        written.holdIndex = transition.holdIndex;
    if (differs(transition.cutIndex, baseline.cutIndex) && rc::addByte(record, "tCIX", transition.cutIndex))
        written.cutIndex = transition.cutIndex;
    if (differs(transition.stayIndex, baseline.stayIndex) && rc::addByte(record, "tSIX", transition.stayIndex))
        written.stayIndex = transition.stayIndex;
    if (differs(transition.renderTime, baseline.renderTime) && rc::addFloat64(record, "tRTM", transition.renderTime))
        written.renderTime = transition.renderTime;
    addEffect(record, transition.transitionEffect, written.transitionEffect, 0, titles);
    if (differs(transition.sequencerMix, baseline.sequencerMix) &&
        rc::addFloat32(record, "sqMX", transition.sequencerMix))
        written.sequencerMix = transition.sequencerMix;
    // Sequencer effects take the slot numbers 64 to 71, clear of the 0 used for the transition's
    // own effect.
    for (uint8_t slot = 0; slot < 8; ++slot)
        addEffect(record, transition.sequencerEffects[slot], written.sequencerEffects[slot], uint8_t(64 + slot),
                  titles);
    // An empty transition record is left out. The baseline then needs no update, as nothing was
    // taken into written.
    if (record.bytesFull() > 0 && rc::addRecord(parent, "oTRA", record))
        CopyRenderTransitionAttributes(&written, &baseline);
}

// Writes eight 32-bit values one after another, band 3 landing at bytes 12 to 15, so the caller's
// buffer must hold 32 bytes.
void encodeBands(const std::array<float, 8>& bands, uint8_t* bytes)
{
    for (size_t band = 0; band < bands.size(); ++band)
        chunkcodec::storeUInt32(bytes + 4 * band, chunkcodec::encodeFloat32(bands[band]));
}

}  // namespace

OutputDataRecorder::OutputDataRecorder(RecordingTitles titles) : _titles(std::move(titles)) {}

// The thread works on this object, and destroying a std::thread that is still joinable ends the
// program, so it is drained and joined before the members go.
OutputDataRecorder::~OutputDataRecorder()
{
    finishRecording();
}

void OutputDataRecorder::setAudioExtension(const std::string& extension)
{
    _audioExtension = extension;
}

// Does nothing while a recording is running; the first path stays in force until finishRecording
// has joined the thread. The path is set before the thread starts, so the thread can read it
// without a lock.
void OutputDataRecorder::beginRecordingToFile(const std::string& path)
{
    if (_thread.joinable()) return;
    _dataPath = path;
    {
        // Set before the thread exists; otherwise its loop could read false and go straight to the
        // final drain.
        std::lock_guard<std::mutex> guard(_wakeLock);
        _shouldThreadRun = true;
    }
    _thread = std::thread([this] { threadMain(); });
}

void OutputDataRecorder::updateAudioStartTime()
{
    _audioStartTime = secondsNow();
}

// Turns false as soon as a session is queued, not when it reaches the file, so a frame loop asking
// again before the writer has caught up does not queue a second one.
bool OutputDataRecorder::needsSessionHeader()
{
    std::lock_guard<std::mutex> guard(_lock);
    return !_writtenSessionHeader;
}

void OutputDataRecorder::addObjectToQueue(std::shared_ptr<RecordingSessionGlobalData> session)
{
    if (!session) return;
    // The offset is the time from the audio start to this call: audio started at 100.0 and a
    // session queued at 100.25 give 0.25. It is taken once; without an audio start, and for later
    // sessions, the value in the session is kept.
    if (_audioStartTime > 0.0 && !_hasAudioOffset) {
        session->audioOffset = secondsNow() - _audioStartTime;
        _hasAudioOffset = true;
    }
    // An extension already in the session wins over the one set on the recorder.
    if (!session->audioExtension && !_audioExtension.empty()) session->audioExtension = _audioExtension;
    std::lock_guard<std::mutex> guard(_lock);
    // One comparison entry per composition source, the decks first and then the outputs: two decks
    // and one output give channels 0, 1 and 2. acceptOverlay refuses channels beyond this list,
    // and since the entries start with default values, first inputs equal to those defaults are
    // not queued.
    _quartzCompositionInputAttributeArray.clear();
    for (uint32_t channel = 0; channel < session->numChannels + session->numOutputChannels; ++channel) {
        auto entry = std::make_unique<QuartzCompositionInputAttributes>();
        entry->_channel = channel;
        _quartzCompositionInputAttributeArray.push_back(std::move(entry));
    }
    _writtenSessionHeader = true;
    _dataArray.emplace_back(std::move(session));
}

void OutputDataRecorder::addObjectToQueue(std::shared_ptr<RenderAttributes> attributes)
{
    if (!attributes) return;
    // A reference into the state itself: the subtraction below changes the caller's object, so the
    // same object must not be queued twice.
    double& time = attributes->transitionAttributes()->renderTime;
    // The first state defines zero for the whole recording. A first state at 12.5 is stored as 0,
    // and one at 12.75 as 0.25.
    if (!_hasFirstRenderTime) {
        _firstRenderTime = time;
        _hasFirstRenderTime = true;
    }
    time -= _firstRenderTime;
    std::lock_guard<std::mutex> guard(_lock);
    _dataArray.emplace_back(std::move(attributes));
}

void OutputDataRecorder::addObjectToQueue(std::shared_ptr<TimedEvent> event)
{
    if (!event) return;
    // Uses the offset taken from the first render state, so that state must be queued before the
    // events that are to share its zero. The event's time is changed even if it is then dropped as
    // a repeat.
    event->_renderTime -= _firstRenderTime;
    std::lock_guard<std::mutex> guard(_lock);
    if (auto sample = std::dynamic_pointer_cast<RenderSampleAttributes>(event)) {
        // The comparison is with the last queued event, not the last written one. The remembered
        // pointer is the queued object itself, so callers must not alter an event after handing it
        // over.
        if (_renderSampleAttributes && sample->isEqualToRenderSampleInputs(_renderSampleAttributes.get())) return;
        _renderSampleAttributes = sample;
    } else if (auto channels = std::dynamic_pointer_cast<RenderSampleChannelsAttributes>(event)) {
        if (_lastSampleChannelsAttributes &&
            channels->isEqualToRenderSampleChannelsAttributes(_lastSampleChannelsAttributes.get()))
            return;
        _lastSampleChannelsAttributes = channels;
    } else if (auto inputs = std::dynamic_pointer_cast<SupportedInputs>(event)) {
        if (_supportedInputs && inputs->isEqualToSupportedInputs(_supportedInputs.get())) return;
        _supportedInputs = inputs;
    } else if (!acceptOverlay(event)) {
        return;
    }
    _dataArray.emplace_back(std::move(event));
}

namespace {

// The casts are unchecked: both events must really be of this kind.
template <class Kind>
bool sameAttributes(const TimedEvent& a, const TimedEvent& b)
{
    return static_cast<const Kind&>(a).isEqualToAttributes(static_cast<const Kind&>(b));
}

// Equal by the kind's own comparison; the time never counts.
bool sameOverlay(OverlayRecordKind kind, const TimedEvent& a, const TimedEvent& b)
{
    // The casts below hold because the caller takes the kind from the event itself and compares it
    // with the event remembered in the slot of that same kind.
    switch (kind) {
        case OverlayRecordKind::GraphicChange:
            return static_cast<const GraphicChangeEvent&>(a).isEqualToEvent(&static_cast<const GraphicChangeEvent&>(b));
        case OverlayRecordKind::TextChange:
            return static_cast<const TextChangeEvent&>(a).isEqualToEvent(&static_cast<const TextChangeEvent&>(b));
        case OverlayRecordKind::CompositionChange:
            return static_cast<const QuartzCompositionOverlayChangeEvent&>(a).isEqualToEvent(
                static_cast<const QuartzCompositionOverlayChangeEvent&>(b));
        case OverlayRecordKind::GraphicAttributes:
            return sameAttributes<GraphicOverlayAttributes>(a, b);
        case OverlayRecordKind::TextAttributes:
            return sameAttributes<TextOverlayAttributes>(a, b);
        case OverlayRecordKind::BorderFill:
            return sameAttributes<BorderFillAttributes>(a, b);
        case OverlayRecordKind::CompositionAttributes:
            return sameAttributes<QuartzCompositionOverlayAttributes>(a, b);
        case OverlayRecordKind::CompositionInput:
            return sameAttributes<QuartzCompositionInputAttributes>(a, b);
    }
    // A kind without a case counts as changed, so its event would be queued rather than lost.
    return false;
}

}  // namespace

// Decides whether an overlay event is queued and remembers it if so. addObjectToQueue calls it
// with _lock held, which also guards the remembered values. An event of no overlay kind is
// refused.
bool OutputDataRecorder::acceptOverlay(const std::shared_ptr<TimedEvent>& event)
{
    const std::optional<OverlayRecordKind> kind = overlayrecords::kindOf(*event);
    if (!kind) return false;
    if (*kind == OverlayRecordKind::CompositionInput) {
        // Compared per source with a copy of its last queued values.
        const auto& inputs = static_cast<const QuartzCompositionInputAttributes&>(*event);
        // Before a session is queued the list is empty, so composition inputs for every channel
        // are refused until then.
        if (inputs._channel >= _quartzCompositionInputAttributeArray.size()) return false;
        QuartzCompositionInputAttributes& last = *_quartzCompositionInputAttributeArray[inputs._channel];
        if (inputs.isEqualToAttributes(last)) return false;
        last.copyFromQuartzCompositionInputAttributes(inputs);
        return true;
    }
    std::shared_ptr<TimedEvent>& last = _lastOverlays[size_t(*kind)];
    // The first event of a kind finds an empty slot and is accepted whatever its values.
    if (last && sameOverlay(*kind, *event, *last)) return false;
    last = event;
    return true;
}

void OutputDataRecorder::setMediaPath(const std::optional<std::string>& path, uint32_t channel, double time)
{
    setPath(_mediaPaths, path, channel, time, false);
}

void OutputDataRecorder::setSamplePath(const std::optional<std::string>& path, uint32_t channel, double time)
{
    setPath(_sampleMediaPaths, path, channel, time, true);
}

// Queues an event when a channel's path changes. The map holds the last path of each channel, and
// a missing entry stands for no media, so a null path and an empty one are treated alike. The map
// is used outside _lock; only the push is guarded.
void OutputDataRecorder::setPath(std::map<uint32_t, std::string>& paths, const std::optional<std::string>& path,
                                 uint32_t channel, double time, bool sampler)
{
    const auto last = paths.find(channel);
    const bool hasPath = path && !path->empty();
    // Clearing a channel that has no path, or setting the path it already has, queues nothing.
    // Going from "a.mov" to no path erases the entry and queues an event whose path is left unset.
    if (last == paths.end() && !hasPath) return;
    if (last != paths.end() && hasPath && last->second == *path) return;
    if (hasPath)
        paths[channel] = *path;
    else
        paths.erase(channel);
    // The frame loop hands the frame's own render time: relative like every other record.
    const double relative = time - _firstRenderTime;
    std::shared_ptr<TimedEvent> event;
    if (sampler) {
        auto change = std::make_shared<SampleChangeEvent>();
        change->_channel = channel;
        if (hasPath) change->_samplePath = *path;
        event = change;
    } else {
        auto change = std::make_shared<MediaChangeEvent>();
        change->_channel = channel;
        if (hasPath) change->_mediaPath = *path;
        event = change;
    }
    // The time is already relative here and the event is pushed directly; going through
    // addObjectToQueue would subtract the first render time a second time.
    event->_renderTime = relative;
    std::lock_guard<std::mutex> guard(_lock);
    _dataArray.emplace_back(std::move(event));
}

// Blocks until everything queued has been tried. Calling it again, or without a recording, does
// nothing. Whatever should be in the file must be queued before this call, since the thread ends
// once it finds the queue empty.
void OutputDataRecorder::finishRecording()
{
    if (!_thread.joinable()) return;
    {
        // The flag changes under the lock the thread holds while testing it, so the wake-up cannot
        // slip in between its test and its wait and leave it sleeping out the interval.
        std::lock_guard<std::mutex> guard(_wakeLock);
        _shouldThreadRun = false;
    }
    _wake.notify_all();
    _thread.join();
}

// Returns a copy taken under the lock, because the writer thread may be setting the text at the
// same moment.
std::optional<std::string> OutputDataRecorder::firstWriteError() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _firstWriteError;
}

void OutputDataRecorder::threadMain()
{
    // Comes before the first record, because it opens the path for writing and puts the version
    // text at the start, while the records are appended after it.
    writeFileHeaders();
    std::unique_lock<std::mutex> wakeGuard(_wakeLock);
    // _wakeLock is held for testing the flag and for waiting, but released while writing, so a
    // call to finishRecording is not held up by the disk when it sets the flag.
    while (_shouldThreadRun) {
        wakeGuard.unlock();
        const double start = secondsNow();
        writeData(kObjectsPerPass);
        // The pass counts towards the interval: one that took 10 ms is followed by a wait of about
        // 23 ms, and one that overran by no wait at all.
        const double wait = start + kPassInterval - secondsNow();
        wakeGuard.lock();
        if (wait > 0.0)
            _wake.wait_for(wakeGuard, std::chrono::duration<double>(wait), [this] { return !_shouldThreadRun; });
    }
    wakeGuard.unlock();
    // No limit this time: everything still queued is written before the thread ends.
    writeData(-1);
    // The first failure was told as it happened; how much of the set is missing is told once the
    // queue is empty, to the performer as well as to the log.
    if (const uint32_t lost = _numLoggedErrors.load(); lost > 1)
        reportProblem("Recording write error: " + std::to_string(lost) + " records could not be written to " +
                      _dataPath);
}

// Takes up to n objects, or all of them for a negative n, and returns early when the queue is
// empty. A failed record is counted and dropped, and the next one is tried.
void OutputDataRecorder::writeData(int n)
{
    for (int taken = 0; n < 0 || taken < n; ++taken) {
        Queued object;
        {
            // Held just for taking one object, so the threads adding objects wait for a pop and
            // not for a file operation.
            std::lock_guard<std::mutex> guard(_lock);
            if (_dataArray.empty()) return;
            object = std::move(_dataArray.front());
            _dataArray.pop_front();
        }
        std::string kind;
        const bool written = writeQueued(object, kind);
        // Describes the latest record alone: it goes back to false with the next success, while
        // the error count keeps growing.
        _lastRecordFailed.store(!written);
        if (!written) noteWriteError(kind);
    }
}

// Picks the write method by the object's real type. kind is set before writing so that a failure
// can be reported by name.
bool OutputDataRecorder::writeQueued(const Queued& object, std::string& kind)
{
    if (auto session = std::get_if<std::shared_ptr<RecordingSessionGlobalData>>(&object)) {
        kind = "RecordingSessionGlobalData";
        return writeSession(**session);
    }
    if (auto attributes = std::get_if<std::shared_ptr<RenderAttributes>>(&object)) {
        kind = "RenderAttributes";
        return writeAttributes(**attributes);
    }
    const TimedEvent* event = std::get<std::shared_ptr<TimedEvent>>(object).get();
    if (auto sample = dynamic_cast<const RenderSampleAttributes*>(event)) {
        kind = "RenderSampleAttributes";
        return writeSampleAttributes(*sample);
    }
    if (auto channels = dynamic_cast<const RenderSampleChannelsAttributes*>(event)) {
        kind = "RenderSampleChannelsAttributes";
        return writeSampleChannelsAttributes(*channels);
    }
    if (auto inputs = dynamic_cast<const SupportedInputs*>(event)) {
        kind = "SupportedInputs";
        return writeSupportedInputs(*inputs);
    }
    if (auto media = dynamic_cast<const MediaChangeEvent*>(event)) {
        kind = "MediaChangeEvent";
        return writeMediaChangeEvent(*media);
    }
    if (auto sampleChange = dynamic_cast<const SampleChangeEvent*>(event)) {
        kind = "SampleChangeEvent";
        return writeSampleChangeEvent(*sampleChange);
    }
    if (const std::optional<OverlayRecordKind> overlay = overlayrecords::kindOf(*event)) {
        kind = overlayrecords::classNameOf(*overlay);
        return writeOverlayRecord(*event);
    }
    // An event that no branch knows counts as a failed record.
    kind = "TimedEvent";
    return false;
}

void OutputDataRecorder::noteWriteError(const std::string& kind)
{
    // A full disk fails every record from then on: the first says which file and why, the count
    // of all is told when the recording ends.
    if (++_numLoggedErrors != 1) return;
    std::string message = "Recording write error: " + kind + " could not be written to " + _dataPath;
    // The reason is empty when the record failed before any file was opened, for instance because
    // a field did not fit.
    if (!_lastWriteReason.empty()) message += ": " + _lastWriteReason;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _firstWriteError = message;
    }
    DebugLogger::logMessage(message);
}

// Adds one complete record to the end of the file, or leaves the file at its former length where
// that length is known. The file is opened and closed for each record, so a failing close is
// noticed with the record it belongs to.
bool OutputDataRecorder::appendRecord(const char* tag, const BinaryFileObject& content)
{
    _lastWriteReason.clear();
    // An empty record counts as a failure, with no reason text.
    if (content.bytesFull() == 0) return false;
    std::error_code sizeUnknown;
    // Remembered so that a partly written record can be cut off again.
    const uintmax_t sizeBefore = std::filesystem::file_size(_dataPath, sizeUnknown);
    BinaryFileIO file;
    if (!file.openFileForAppending(_dataPath)) {
        _lastWriteReason = std::strerror(errno);
        return false;
    }
    // Eight times this value is always more than the content: 100 bytes give 13, and 13 times 8 is
    // 104. The added one also keeps contents under 8 bytes from giving zero.
    file.setMaxArraySize(content.bytesFull() / 8 + 1);
    file.addHeader(tag);
    const bool added = file.addObject(content) && file.calculateHeaderSize();
    const bool written = added && file.flushBuffer();
    // Saved at once because closing the file may overwrite errno. If writing went well and only
    // the close failed, the reason is taken after the close instead.
    int cause = written ? 0 : errno;
    const bool closed = file.closeFile();
    if (closed && written) return true;
    if (cause == 0) cause = errno;
    _lastWriteReason = std::strerror(cause);
    // A record cut short would take the records after it with it: readers go by the sizes.
    if (!sizeUnknown) (void)::truncate(_dataPath.c_str(), off_t(sizeBefore));
    return false;
}

bool OutputDataRecorder::writeFileHeaders()
{
    BinaryFileIO file;
    if (!file.openFileForWriting(_dataPath)) return false;
    const std::string_view text = rc::kVersionText;
    file.setMaxArraySize(text.size() / 8 + 1);
    file.addHeader("sVSN");
    const bool written = file.addString(text) && file.calculateHeaderSize() && file.flushBuffer();
    // The close stands first in the condition so that it also runs when writing failed.
    return file.closeFile() && written;
}

bool OutputDataRecorder::writeSession(const RecordingSessionGlobalData& session)
{
    // The baselines of the delta records: the same defaults the reader starts from.
    _lastRenderAttributes = defaultRenderAttributes(&session);
    _lastSupportedInputs = defaultSupportedInputs(&session);
    BinaryFileObject content(rc::kRecordCapacity);
    // The chain stops at the first field that does not fit, and the session is then not written at
    // all.
    bool complete = rc::addUInt64(content, "rNCH", session.numChannels) &&
                    rc::addUInt64(content, "rSCH", session.numSampleChannels) &&
                    rc::addUInt64(content, "rWTH", session.width) && rc::addUInt64(content, "rHHT", session.height) &&
                    rc::addFloat64(content, "rAOF", session.audioOffset) &&
                    rc::addByte(content, "rSCA", uint8_t(session.scalingMethod));
    if (complete && session.audioExtension) complete = rc::addText(content, "rAEX", *session.audioExtension);
    return complete && appendRecord("oSGD", content);
}

bool OutputDataRecorder::writeAttributes(const RenderAttributes& attributes)
{
    // Without a session there is nothing to compare with, so the state is counted as lost.
    if (!_lastRenderAttributes) return false;
    // Encoded against a copy, which becomes the baseline only once the record is in the file.
    RenderAttributes next(int32_t(_lastRenderAttributes->numChannels()));
    next.copyAttributesFrom(_lastRenderAttributes.get());
    BinaryFileObject content(rc::kRecordCapacity);
    for (uint32_t index = 0; index < attributes.numChannels(); ++index) {
        RenderChannelAttributes* baseline = next.channelAttributes(index);
        // Channels beyond the number the session declared have no baseline and are left out of the
        // record.
        if (!baseline) continue;
        addChannel(content, uint8_t(index), *attributes.channelAttributes(index), *baseline, _titles);
    }
    addTransition(content, *attributes.transitionAttributes(), *next.transitionAttributes(), _titles);
    // If mix goes from 0.2 to 0.5 and this write fails, the baseline stays at 0.2, so the next
    // state still differs and carries the 0.5 again.
    if (!appendRecord("oRAT", content)) return false;
    _lastRenderAttributes->copyAttributesFrom(&next);
    return true;
}

// Stored whole rather than as a difference, so each of these records can be read by itself.
bool OutputDataRecorder::writeSampleAttributes(const RenderSampleAttributes& attributes)
{
    BinaryFileObject content(rc::kRecordCapacity);
    const bool complete = rc::addFloat64(content, "gRTM", attributes._renderTime) &&
                          rc::addFloat64(content, "gOPC", attributes._mix) &&
                          rc::addByte(content, "gCHA", uint8_t(attributes._outputChannel));
    return complete && appendRecord("oSAT", content);
}

// Writes one "oSCH" record per channel, each with its number and time even when nothing else
// changed. Every channel is tried even after one fails, and the result is true only if there was
// at least one channel and all were written.
bool OutputDataRecorder::writeSampleChannelsAttributes(const RenderSampleChannelsAttributes& attributes)
{
    bool anyWritten = false;
    bool allWritten = true;
    const bool first = !_lastWriteSampleChannelsAttributes;
    if (first)
        _lastWriteSampleChannelsAttributes =
            std::make_unique<RenderSampleChannelsAttributes>(int32_t(attributes.numChannels()));
    for (uint32_t index = 0; index < attributes.numChannels(); ++index) {
        const RenderSampleChannelAttributes& channel = *attributes.sampleChannelAttributes(index);
        RenderSampleChannelAttributes* last = _lastWriteSampleChannelsAttributes->sampleChannelAttributes(index);
        BinaryFileObject content(rc::kRecordCapacity);
        RenderSampleChannelAttributes written;
        if (last) written.copyRenderSampleChannelAttributesFrom(last);
        bool complete =
            rc::addByte(content, "gCHA", uint8_t(index)) && rc::addFloat64(content, "gRTM", attributes._renderTime);
        // Everything is written for the first event. The baseline has as many channels as that
        // event, so a channel beyond them has none and is written in full each time.
        const bool all = first || !last;
        // Adds one field if it is due. After one failure complete stays false, the remaining
        // fields are skipped and the channel's record is not appended.
        auto field = [&](bool changed, auto add, auto apply) {
            if (complete && (all || changed)) {
                complete = add();
                if (complete) apply();
            }
        };
        field(
            !last || differs(channel._mediaTime, last->_mediaTime),
            [&] { return rc::addFloat64(content, "gMTM", channel._mediaTime); },
            [&] { written._mediaTime = channel._mediaTime; });
        field(
            !last || differs(channel._display, last->_display),
            [&] { return rc::addByte(content, "gENB", uint8_t(channel._display)); },
            [&] { written._display = channel._display; });
        field(
            !last || differs(channel._compositionMode, last->_compositionMode),
            [&] { return rc::addText(content, "gBLM", blendModeTitle(channel._compositionMode)); },
            [&] { written._compositionMode = channel._compositionMode; });
        field(
            !last || differs(channel._useAlpha, last->_useAlpha),
            [&] { return rc::addByte(content, "sUAL", uint8_t(channel._useAlpha)); },
            [&] { written._useAlpha = channel._useAlpha; });
        field(
            !last || differs(channel._scale, last->_scale),
            [&] { return rc::addFloat64(content, "gSCL", channel._scale); }, [&] { written._scale = channel._scale; });
        field(
            !last || differs(channel._offsetX, last->_offsetX),
            [&] { return rc::addFloat64(content, "gXPT", channel._offsetX); },
            [&] { written._offsetX = channel._offsetX; });
        field(
            !last || differs(channel._offsetY, last->_offsetY),
            [&] { return rc::addFloat64(content, "gYPT", channel._offsetY); },
            [&] { written._offsetY = channel._offsetY; });
        if (complete && appendRecord("oSCH", content)) {
            anyWritten = true;
            if (last) last->copyRenderSampleChannelAttributesFrom(&written);
        } else {
            allWritten = false;
        }
    }
    // If nothing of the first event reached the file, the baseline is dropped so that the next
    // event is again written in full.
    if (first && !anyWritten) _lastWriteSampleChannelsAttributes.reset();
    return anyWritten && allWritten;
}

bool OutputDataRecorder::writeSupportedInputs(const SupportedInputs& inputs)
{
    if (!_lastSupportedInputs) return false;
    SupportedInputs next(_lastSupportedInputs->numChannels());
    next.copySupportedInputsFrom(_lastSupportedInputs.get());
    BinaryFileObject content(rc::kRecordCapacity);
    for (uint32_t index = 0; index < inputs.numChannels(); ++index) {
        SupportedChannelInputs* baseline = next.channelInputs(index);
        if (!baseline) continue;
        const SupportedChannelInputs& channel = *inputs.channelInputs(index);
        BinaryFileObject record(rc::kSubRecordCapacity);
        if (!rc::addByte(record, "gCHA", uint8_t(index))) continue;
        SupportedChannelInputs written;
        written.copyFromSupportedChannelInputs(*baseline);
        if (differs(channel._audioLevel, baseline->_audioLevel) && rc::addFloat32(record, "ciAL", channel._audioLevel))
            written._audioLevel = channel._audioLevel;
        // One differing band is enough to store all eight, as a single block of 32 bytes.
        if (channel._audioSpectrum != baseline->_audioSpectrum) {
            uint8_t bands[32];
            encodeBands(channel._audioSpectrum, bands);
            if (rc::addBytes(record, "ciA8", bands, sizeof bands)) written._audioSpectrum = channel._audioSpectrum;
        }
        // A missing text is stored as an empty one, so that clearing a title is recorded as a
        // change too.
        auto text = [&](const char* tag, const SharedString& value, const SharedString& last, auto set) {
            if (value != last && rc::addText(record, tag, value ? *value : std::string())) set(value);
        };
        text("gTTL", channel._mediaTitle, baseline->_mediaTitle, [&](SharedString v) { written.setTitle(v); });
        text("gALB", channel._mediaAlbum, baseline->_mediaAlbum, [&](SharedString v) { written.setAlbum(v); });
        text("gART", channel._mediaArtist, baseline->_mediaArtist, [&](SharedString v) { written.setArtist(v); });
        // A channel that does not fit keeps its old baseline and is tried again with the next
        // event, while the other channels still go into this record.
        if (rc::addRecord(content, "oSCI", record)) baseline->copyFromSupportedChannelInputs(written);
    }
    if (!rc::addFloat64(content, "gRTM", inputs._renderTime) || !appendRecord("oSIN", content)) return false;
    _lastSupportedInputs->copySupportedInputsFrom(&next);
    return true;
}

// Carries the full path, which is empty when the channel lost its media. The sampler's version
// below uses the same field tags and is told apart by its record tag.
bool OutputDataRecorder::writeMediaChangeEvent(const MediaChangeEvent& event)
{
    BinaryFileObject content(rc::kRecordCapacity);
    const bool complete = rc::addByte(content, "mCHN", uint8_t(event._channel)) &&
                          rc::addFloat64(content, "mTIM", event._renderTime) &&
                          rc::addText(content, "mPTH", event._mediaPath);
    return complete && appendRecord("oMCE", content);
}

bool OutputDataRecorder::writeSampleChangeEvent(const SampleChangeEvent& event)
{
    BinaryFileObject content(rc::kRecordCapacity);
    const bool complete = rc::addByte(content, "mCHN", uint8_t(event._channel)) &&
                          rc::addFloat64(content, "mTIM", event._renderTime) &&
                          rc::addText(content, "mPTH", event._samplePath);
    return complete && appendRecord("oSCE", content);
}

bool OutputDataRecorder::writeOverlayRecord(const TimedEvent& event)
{
    const std::optional<OverlayRecordKind> kind = overlayrecords::kindOf(event);
    BinaryFileObject content(rc::kRecordCapacity);
    // The order matters: the kind is tested before it is used for the tag, and nothing is appended
    // unless the encoding succeeded.
    return kind && overlayrecords::encode(event, _titles, content) &&
           appendRecord(overlayrecords::tagOf(*kind), content);
}

}  // namespace prasket
