/*
 * Loads a recorded set from a file of tagged, length-prefixed records and answers what the decks,
 * sampler, inputs and overlays were doing at a given time. Loading walks the records once in file
 * order. Snapshots, sampler channels and inputs start from a running copy of the previous state,
 * so a record need only carry what changed, and the session record must come before them. Thinning
 * may then drop snapshots that interpolation can rebuild. Time lookups build their event tables on
 * first use and keep them, so reading has to be finished before the first lookup. Pointers handed
 * out belong to the reader.
 */
#include "recording/OutputDataReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"
#include "core/DebugLogger.h"
#include "recording/RecordingChunks.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "render/SupportedInputs.h"

namespace prasket {

namespace {

constexpr size_t kMinimumSnapshotsToThin = 30;
// Used only for the memory figures written to the log; no allocation or limit depends on it.
constexpr size_t kApproximateSnapshotSize = 764;
// The number of earlier sample changes a repeated path is looked for among.
constexpr size_t kSampleChangeLookBack = 9;

using recordingchunks::set;
using recordingchunks::SubChunks;

// Handles one field of an effect record, so the caller loops over the fields and keeps the slot.
// Effects and blend modes are stored by title and turned into the numeric tags the renderer state
// holds. Fields that never appear leave the slot as it was, which is how an effect carries over
// from the previous snapshot.
void readEffect(SubChunks& effect, RenderEffectAttributes* slot, const RecordingTitles& titles)
{
    if (effect.is("fxFX")) slot->effectTag = uint16_t(titles.tagForEffect(effect.title()));
    if (effect.is("fxMX")) set(slot->mix, effect.f64());
    if (effect.is("fxBM")) slot->blendMode = uint8_t(blendModeForTitle(effect.title()));
    if (effect.is("fxV1")) set(slot->value1, effect.f64());
    if (effect.is("fxV2")) set(slot->value2, effect.f64());
}

// A "coFX" applied to the slot its number names: `slotFor` answers null for numbers that name
// no slot here, and the fields that follow are then passed over.
void readEffectRecord(BinaryFileObject& record, const std::function<RenderEffectAttributes*(uint8_t)>& slotFor,
                      const RecordingTitles& titles)
{
    SubChunks effect(record);
    RenderEffectAttributes* slot = nullptr;
    while (effect.next()) {
        // The number has to come before the fields it governs, since fields met while no slot is
        // chosen are dropped. The choice lasts until the next "fxID", so one record may fill
        // several slots in turn.
        if (effect.is("fxID")) {
            const std::optional<uint8_t> number = effect.byte();
            slot = number ? slotFor(*number) : nullptr;
        } else if (slot) {
            readEffect(effect, slot, titles);
        }
    }
}

// Fills one deck of a snapshot that already holds the previous state. "cIDN" must come first: it
// selects the deck for the fields that follow, and those read before it are passed over.
void readChannel(BinaryFileObject& record, RenderAttributes& state, const RecordingTitles& titles)
{
    SubChunks chunk(record);
    RenderChannelAttributes* channel = nullptr;
    RenderChannelAttributes* other = nullptr;
    while (chunk.next()) {
        if (chunk.is("cIDN")) {
            const std::optional<uint8_t> index = chunk.byte();
            channel = index ? state.channelAttributes(*index) : nullptr;
            // The partner deck is 1 for deck 0 and 0 for each other deck. It is looked up here
            // because a velocity has to be written to both sides.
            other = index ? state.channelAttributes(*index == 0 ? 1 : 0) : nullptr;
            continue;
        }
        if (!channel || !other) continue;
        if (chunk.is("cRTM")) set(channel->mediaRenderTime, chunk.f64());
        if (chunk.is("cTME")) set(channel->mediaTime, chunk.f64());
        if (chunk.is("cMIX")) set(channel->mix, chunk.f64());
        if (chunk.is("cBRT")) set(channel->brightness, chunk.f64());
        if (chunk.is("gBET")) set(channel->beat, chunk.f32());
        if (chunk.is("cVEL")) {
            set(channel->velocity, chunk.f64());
            // Each deck keeps a copy of its partner's velocity, so a new velocity for deck 0 must
            // also reach deck 1. Without this the partner would go on carrying the value from an
            // earlier snapshot.
            other->oppositeVelocity = channel->velocity;
        }
        if (chunk.is("coFX"))
            readEffectRecord(
                chunk.value(),
                [channel](uint8_t number) -> RenderEffectAttributes* {
                    if (number == 0) return &channel->channelEffect;
                    // Numbers 32 to 41 map to the ten mixer slots by subtracting 32, so 35 lands
                    // in slot 3. Both bounds guard the array index.
                    if (number >= 32 && number < 42) return &channel->mixerFXEffects[number - 32];
                    return nullptr;
                },
                titles);
    }
}

// Updates the transition part of a snapshot in place, field by field, so whatever the record
// leaves out keeps the value copied from the running state.
void readTransition(BinaryFileObject& record, RenderTransitionAttributes& transition, const RecordingTitles& titles)
{
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("tNAM")) transition.transitionTag = uint16_t(titles.tagForTransition(chunk.title()));
        if (chunk.is("tMIX")) set(transition.mix, chunk.f64());
        if (chunk.is("tV01")) set(transition.value1, chunk.f64());
        if (chunk.is("tHIX")) set(transition.holdIndex, chunk.byte());
        if (chunk.is("tCIX")) set(transition.cutIndex, chunk.byte());
        if (chunk.is("tSIX")) set(transition.stayIndex, chunk.byte());
        if (chunk.is("tRTM")) set(transition.renderTime, chunk.f64());
        if (chunk.is("sqMX")) set(transition.sequencerMix, chunk.f32());
        if (chunk.is("coFX"))
            readEffectRecord(
                chunk.value(),
                [&transition](uint8_t number) -> RenderEffectAttributes* {
                    if (number == 0) return &transition.transitionEffect;
                    // Numbers 64 to 71 are the eight sequencer slots, so 66 lands in slot 2. The
                    // range does not overlap the mixer numbers used for decks, and a mixer number
                    // found in a transition answers null.
                    if (number >= 64 && number < 72) return &transition.sequencerEffects[number - 64];
                    return nullptr;
                },
                titles);
    }
}

// With f at 0.25, going from 2 to 4 gives 2.5. f is not clamped, so a value outside 0 to 1
// continues the line past its ends.
double lerp(double a, double b, double f)
{
    return a + (b - a) * f;
}
// Values that jump by more than 0.8 (a knob wrapped, an effect switched) are held, not swept.
double wrappedLerp(double a, double b, double f)
{
    // From 0.1 to 0.95 the step is 0.85, so the result stays 0.1 until the next snapshot takes
    // over; from 0.1 to 0.7 the step is 0.6 and is swept. effectRedundant uses the same 0.8 and
    // has to change with it.
    return std::fabs(b - a) <= 0.8 ? lerp(a, b, f) : a;
}
// A NaN on either side makes the comparison false, so during thinning such a snapshot counts as
// off the line and is kept.
bool near(double value, double target, double tolerance)
{
    return std::fabs(value - target) <= tolerance;
}

// The target must already be a copy of A. The tag and blend mode are not written here, and when
// the two effects differ nothing is, so the target goes on showing A's effect until B is reached.
void interpolateEffect(const RenderEffectAttributes& a, const RenderEffectAttributes& b, RenderEffectAttributes& target,
                       double f)
{
    if (a.effectTag != b.effectTag) return;
    target.mix = float(lerp(a.mix, b.mix, f));
    target.value1 = float(wrappedLerp(a.value1, b.value1, f));
    target.value2 = float(wrappedLerp(a.value2, b.value2, f));
}

// M lies on the line from A to B as interpolation would replay it. A blend-mode change and a
// jump that interpolation would hold (over 0.8) are changes that must be kept.
bool effectRedundant(const RenderEffectAttributes& a, const RenderEffectAttributes& m, const RenderEffectAttributes& b,
                     double f)
{
    // Values are swept only between equal tags. With a different tag at any of the three points, a
    // replay from A to B could not reproduce M.
    if (a.effectTag != m.effectTag || m.effectTag != b.effectTag) return false;
    if (a.blendMode != m.blendMode || m.blendMode != b.blendMode) return false;
    // The mix has no jump test because interpolateEffect sweeps it however far it moves; only the
    // two values are held past 0.8.
    if (std::fabs(b.value1 - a.value1) > 0.8 || std::fabs(b.value2 - a.value2) > 0.8) return false;
    // For a mix of 0.2 at A and 0.6 at B with f at 0.5, the line gives 0.4. An M of 0.4005 is
    // within the tolerance, while 0.402 is kept as a change of its own.
    return near(m.mix, lerp(a.mix, b.mix, f), 0.001) && near(m.value1, lerp(a.value1, b.value1, f), 0.001) &&
           near(m.value2, lerp(a.value2, b.value2, f), 0.001);
}

}  // namespace

OutputDataReader::OutputDataReader(RecordingTitles titles) : _titles(std::move(titles)) {}

OutputDataReader::~OutputDataReader() = default;

// An extension stored in the session record wins. Without one the choice rests on the file version
// alone, where 101 means "m4a" and each other version "wav".
std::string OutputDataReader::audioExtension() const
{
    if (_session && _session->audioExtension) return *_session->audioExtension;
    return _version == 101 ? "m4a" : "wav";
}

// The index counts the list as it stands now, so thinData shifts the positions and destroys the
// snapshots it removes. A pointer taken before thinning may therefore be dead afterwards.
const RenderAttributes* OutputDataReader::snapshot(size_t index) const
{
    return index < _dataArray.size() ? _dataArray[index].get() : nullptr;
}

// Success is an empty optional, and failure is a fixed text for the caller while the specific
// reason goes to the log. A failed read can leave the records read before the failure in the
// lists, so the result has to be checked before using the lookups.
std::optional<std::string> OutputDataReader::readFile(const std::string& path, std::atomic<float>* progress)
{
    std::string problem;
    const bool loaded = load(path, progress, problem);
    // The running states serve only as starting points while records are decoded. They are dropped
    // on success and failure alike, after load has taken the duration from the last one.
    _runningRender.reset();
    _runningSampleChannels.reset();
    _runningInputs.reset();
    if (loaded) return std::nullopt;
    DebugLogger::logMessage("Error: unable to read recording " + path + ": " + problem);
    return std::string(kReadErrorText);
}

// Walks the file as tag, length and body. Each branch consumes or skips the body so that the next
// pass starts at a header, which is why tags it does not know still need readOver. The reason for
// a failure is left in `problem`.
bool OutputDataReader::load(const std::string& path, std::atomic<float>* progress, std::string& problem)
{
    BinaryFileIO file;
    if (!file.openFileForReading(path)) {
        problem = "cannot be opened";
        return false;
    }
    const int32_t size = file.fileSize();
    if (size <= 0) {
        problem = "empty file";
        return false;
    }
    while (file.filePosition() < size) {
        const std::optional<std::string> tag = file.readHeader();
        const uint32_t length = file.readSize();
        if (!tag || length == 0) {
            file.readOver(length);
        } else if (*tag == "sVSN") {
            const std::optional<std::string> text = file.readString(length);
            uint64_t version = 0;
            for (char c : text.value_or(std::string())) {
                if (c == '/') break;
                // Only the part before a '/' counts, so "104/x" builds 1, 10, then 104. The cap of
                // 2 to the 30th keeps a long run of digits from overflowing and lets the result
                // fit in 32 bits, still large enough to compare as a high version.
                version = std::min<uint64_t>(version * 10 + uint64_t(uint8_t(c) - uint8_t('0')) % 256, 1u << 30);
            }
            // Later records are accepted or skipped by this number, and thinning and the audio
            // extension depend on it too, so the version record has to precede the rest.
            _version = uint32_t(version);
        } else if (_version > recordingchunks::kVersion) {
            file.readOver(length);
        } else if (const std::optional<OverlayRecordKind> overlay = overlayrecords::kindForTag(*tag)) {
            // A record cut short by the end of the file is dropped, not read as defaults.
            std::unique_ptr<BinaryFileObject> record = file.readObject(length);
            if (record->bytesFull() == length) readOverlay(*overlay, *record);
        } else if (*tag == "oSGD" || *tag == "oRAT" || *tag == "oSAT" || *tag == "oSCH" || *tag == "oSIN" ||
                   *tag == "oMCE" || *tag == "oSCE") {
            std::unique_ptr<BinaryFileObject> record = file.readObject(length);
            if (*tag == "oSGD") readSession(*record);
            if (*tag == "oRAT") readRenderAttributes(*record);
            if (*tag == "oSAT") readSampleAttributes(*record);
            if (*tag == "oSCH") readSampleChannel(*record);
            if (*tag == "oSIN") readSupportedInputs(*record);
            if (*tag == "oMCE") readMediaChange(*record, false);
            if (*tag == "oSCE") readMediaChange(*record, true);
            // Tested after the record was stored: a recording with exactly the limit is accepted,
            // and the first snapshot beyond it ends the load.
            if (_dataArray.size() > kMaxSnapshots) {
                problem = "too many frames";
                return false;
            }
        } else {
            file.readOver(length);
        }
        if (progress) progress->store(float(file.filePosition()) / float(size));
    }
    // This has to come before the session test. In a newer file the session record was skipped
    // along with the rest, and the reason given would otherwise be a missing session instead of
    // the version.
    if (_version > recordingchunks::kVersion) {
        problem = "made by a newer version (" + std::to_string(_version) + ")";
        return false;
    }
    if (!_session) {
        problem = "no recording session";
        return false;
    }
    // The running state equals the last snapshot read, so its time is the recording's length.
    // Thinning does not affect it, and it serves as the end of the last media or overlay period.
    _duration = _runningRender ? _runningRender->transitionAttributes()->renderTime : 0.0;
    return true;
}

void OutputDataReader::readSession(BinaryFileObject& record)
{
    // Works on a copy of the session so far. A later record thus keeps the fields it does not
    // mention, and a record rejected for its channel counts changes nothing.
    RecordingSessionGlobalData session = _session ? *_session : RecordingSessionGlobalData{};
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("rNCH")) set(session.numChannels, chunk.u64());
        if (chunk.is("rSCH")) set(session.numSampleChannels, chunk.u64());
        if (chunk.is("rWTH")) set(session.width, chunk.u64());
        if (chunk.is("rHHT")) set(session.height, chunk.u64());
        if (chunk.is("rAOF")) set(session.audioOffset, chunk.f64());
        if (chunk.is("rSCA")) set(session.scalingMethod, chunk.byte());
        if (chunk.is("rAEX")) session.audioExtension = chunk.text();
    }
    // Channel counts size every snapshot and list: a count no recording has is passed over.
    if (session.numChannels > kMaxChannels || session.numSampleChannels > kMaxChannels) {
        DebugLogger::logMessage("Recording session with " + std::to_string(session.numChannels) + " decks and " +
                                std::to_string(session.numSampleChannels) + " sampler channels passed over");
        return;
    }
    const bool first = !_session;
    _session = std::make_unique<RecordingSessionGlobalData>(session);
    // The running states are made only once. A second session record in the same file must not
    // reset them, or the next snapshots would start from defaults instead of the previous state.
    if (!_runningRender) _runningRender = defaultRenderAttributes(_session.get());
    if (!_runningSampleChannels) _runningSampleChannels = defaultSampleChannelsAttributes(_session.get());
    if (!_runningInputs) _runningInputs = defaultSupportedInputs(_session.get());
    // The sampler lists take their size from the first session record only, so channel events
    // already read survive a later one.
    if (first) {
        _numSampleChannels = session.numSampleChannels;
        _sampleDataArrays.assign(_numSampleChannels, {});
    }
    // Unlike the sampler lists, these are started afresh by each session record. There is one list
    // per deck, followed by one per output channel, so with two decks the first output channel
    // uses index 2.
    _quartzCompositionInputArrays.assign(session.numChannels + session.numOutputChannels, {});
}

// Files a decoded overlay event under its kind, except composition inputs, which are sorted by
// channel because each channel is looked up separately. Events that decode to null are dropped.
void OutputDataReader::readOverlay(OverlayRecordKind kind, BinaryFileObject& record)
{
    std::shared_ptr<TimedEvent> event = overlayrecords::decode(kind, record, _titles);
    if (!event) return;
    if (kind != OverlayRecordKind::CompositionInput) {
        _overlayArrays[size_t(kind)].push_back(std::move(event));
        return;
    }
    // The cast is unchecked and relies on decode answering this type for the CompositionInput
    // kind.
    auto inputs = std::static_pointer_cast<QuartzCompositionInputAttributes>(std::move(event));
    // Before a session record the lists are empty, so this test also drops inputs that come too
    // early.
    if (inputs->_channel < _quartzCompositionInputArrays.size())
        _quartzCompositionInputArrays[inputs->_channel].push_back(std::move(inputs));
}

// Builds a full snapshot from a partial record. It copies the running state, lets the record's
// fields overwrite the copy, and makes the result the new running state. A record holding only a
// mix for deck 0 therefore yields a snapshot equal to the previous one except for that mix. Before
// a session, or without decks, there is nothing to start from and the record is passed over.
void OutputDataReader::readRenderAttributes(BinaryFileObject& record)
{
    if (!_runningRender || _runningRender->numChannels() == 0) return;
    auto snapshot = std::make_unique<RenderAttributes>(int32_t(_runningRender->numChannels()));
    snapshot->copyAttributesFrom(_runningRender.get());
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("oCHA")) readChannel(chunk.value(), *snapshot, _titles);
        if (chunk.is("oTRA")) readTransition(chunk.value(), *snapshot->transitionAttributes(), _titles);
    }
    // The copy back must happen before the snapshot is moved into the list, which leaves the local
    // pointer empty.
    _runningRender->copyAttributesFrom(snapshot.get());
    // The deck count comes from the first snapshot and not from the session record. A recording
    // without snapshots has a count of 0, and then the media path and composition input lookups
    // answer nothing.
    if (_dataArray.empty()) _numChannels = snapshot->numChannels();
    _dataArray.push_back(std::move(snapshot));
}

// Each record stands alone here: a field it leaves out has the default of a new object, not the
// value of the previous record.
void OutputDataReader::readSampleAttributes(BinaryFileObject& record)
{
    auto attributes = std::make_shared<RenderSampleAttributes>();
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(attributes->_renderTime, chunk.f64());
        if (chunk.is("gOPC")) set(attributes->_mix, chunk.f64());
        if (chunk.is("gCHA")) set(attributes->_outputChannel, chunk.byte());
    }
    _sampleAttributesArray.push_back(std::move(attributes));
}

void OutputDataReader::readSampleChannel(BinaryFileObject& record)
{
    if (!_runningSampleChannels) return;
    SubChunks chunk(record);
    // The channel number has to be the very first field, because the copy of the running state
    // that the other fields overwrite depends on it. Any other order drops the record.
    if (!chunk.next() || !chunk.is("gCHA")) return;
    const std::optional<uint8_t> index = chunk.byte();
    RenderSampleChannelAttributes* running = index ? _runningSampleChannels->sampleChannelAttributes(*index) : nullptr;
    if (!running) return;
    auto channel = std::make_shared<RenderSampleChannelAttributes>();
    channel->copyRenderSampleChannelAttributesFrom(running);
    // The render time is assigned in a step of its own, here and when writing back below, so a
    // record without "gRTM" keeps the channel's last time.
    channel->_renderTime = running->_renderTime;
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(channel->_renderTime, chunk.f64());
        if (chunk.is("gMTM")) set(channel->_mediaTime, chunk.f64());
        if (chunk.is("gENB")) set(channel->_display, chunk.byte());
        if (chunk.is("gBLM")) channel->_compositionMode = uint8_t(blendModeForTitle(chunk.title()));
        if (chunk.is("sUAL")) set(channel->_useAlpha, chunk.byte());
        if (chunk.is("gSCL")) set(channel->_scale, chunk.f64());
        if (chunk.is("gXPT")) set(channel->_offsetX, chunk.f64());
        if (chunk.is("gYPT")) set(channel->_offsetY, chunk.f64());
    }
    // The running state is updated even when the channel has no list to store the event in, and
    // before the move empties the local pointer.
    running->copyRenderSampleChannelAttributesFrom(channel.get());
    running->_renderTime = channel->_renderTime;
    if (*index < _sampleDataArrays.size()) _sampleDataArrays[*index].push_back(std::move(channel));
}

// Starts from the previous inputs in the same way as the snapshots do. A record that names one
// deck's title keeps the levels and titles of the others, and the whole set is stored as a single
// event.
void OutputDataReader::readSupportedInputs(BinaryFileObject& record)
{
    if (!_runningInputs || _runningInputs->numChannels() == 0) return;
    auto inputs = std::make_shared<SupportedInputs>(_runningInputs->numChannels());
    inputs->copySupportedInputsFrom(_runningInputs.get());
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("gRTM")) set(inputs->_renderTime, chunk.f64());
        if (!chunk.is("oSCI")) continue;
        SubChunks field(chunk.value());
        SupportedChannelInputs* channel = nullptr;
        while (field.next()) {
            if (field.is("gCHA")) {
                const std::optional<uint8_t> index = field.byte();
                // As with effects, the channel number selects the target for the fields after it,
                // and an unknown number clears the selection so that its fields are not written to
                // the previous channel.
                channel = index ? inputs->channelInputs(*index) : nullptr;
            }
            if (!channel) continue;
            if (field.is("ciAL")) set(channel->_audioLevel, field.f32());
            // One field holds the whole spectrum. Successive reads fill the bands in array order,
            // so the length of the array decides how many floats are taken.
            if (field.is("ciA8"))
                for (float& band : channel->_audioSpectrum)
                    set(band, field.f32());
            // A text that cannot be read becomes an empty string, which replaces the previous
            // title instead of leaving it in place.
            auto text = [&] { return std::make_shared<const std::string>(field.text().value_or(std::string())); };
            if (field.is("gTTL")) channel->setTitle(text());
            if (field.is("gALB")) channel->setAlbum(text());
            if (field.is("gART")) channel->setArtist(text());
        }
    }
    _runningInputs->copySupportedInputsFrom(inputs.get());
    _supportedInputsArray.push_back(std::move(inputs));
}

// Serves decks and sampler channels, which share the same field tags. Fields left out mean channel
// 0, time 0 and an empty path. Deck changes are all stored, while sampler changes first go through
// a check for repeats.
void OutputDataReader::readMediaChange(BinaryFileObject& record, bool sampler)
{
    uint32_t channel = 0;
    double time = 0.0;
    std::string path;
    SubChunks chunk(record);
    while (chunk.next()) {
        if (chunk.is("mCHN")) set(channel, chunk.byte());
        if (chunk.is("mTIM")) set(time, chunk.f64());
        if (chunk.is("mPTH")) set(path, chunk.text());
    }
    if (!sampler) {
        auto event = std::make_shared<MediaChangeEvent>();
        event->_channel = channel;
        event->_renderTime = time;
        event->_mediaPath = std::move(path);
        _mediaChangeArray.push_back(std::move(event));
        return;
    }
    // A sampler channel's path is recorded again after its own events were passed over; a
    // repeat of the channel's last path among the recent changes adds nothing.
    const size_t lookBack = std::min(_sampleChangeArray.size(), kSampleChangeLookBack);
    // Goes from the newest change backwards and skips other channels. With recent changes for
    // channels 0, 2 and 1, a new one for channel 0 passes over 1 and 2 and is compared with the
    // third. Starting at 1 makes the first index the last element.
    for (size_t back = 1; back <= lookBack; ++back) {
        const SampleChangeEvent& earlier = *_sampleChangeArray[_sampleChangeArray.size() - back];
        if (earlier._channel != channel) continue;
        if (earlier._samplePath == path) return;
        // Only the channel's latest path decides. If a channel went from one file to another and
        // back, the return is a real change and must be stored although the path was seen earlier.
        break;
    }
    auto event = std::make_shared<SampleChangeEvent>();
    event->_channel = channel;
    event->_renderTime = time;
    event->_samplePath = std::move(path);
    _sampleChangeArray.push_back(std::move(event));
}

// Decides whether replaying from A straight to B would give M back, by mirroring the rules of
// interpolate; a change to either function has to be matched in the other. M is not const because
// stale sequencer rows are cleared in it, and that clearing stays even if a later test decides to
// keep M.
bool OutputDataReader::isRedundant(const RenderAttributes& a, RenderAttributes& m, const RenderAttributes& b) const
{
    const RenderTransitionAttributes& ta = *a.transitionAttributes();
    RenderTransitionAttributes& tm = *m.transitionAttributes();
    const RenderTransitionAttributes& tb = *b.transitionAttributes();
    const double g = tb.renderTime - ta.renderTime;
    // Limits how far apart the survivors around a removed snapshot can be, and also rules out
    // division by zero on the next line. The negated form makes a NaN gap answer false as well.
    if (!(g > 0.0 && g < 0.2)) return false;
    // With A at 10.00, M at 10.04 and B at 10.10, f is 0.4. A mix going from 0.5 to 0.6 must then
    // be about 0.54 in M.
    const double f = (tm.renderTime - ta.renderTime) / g;
    auto onLine = [f](double xa, double xm, double xb, double tolerance) {
        return near(xm, lerp(xa, xb, f), tolerance);
    };
    if (!onLine(ta.mix, tm.mix, tb.mix, 0.001) || !near(tm.renderTime, ta.renderTime + g * f, 0.001)) return false;
    if (ta.transitionTag != tm.transitionTag || tm.transitionTag != tb.transitionTag) return false;
    if (!onLine(ta.value1, tm.value1, tb.value1, 0.001)) return false;
    // These indices are steps that interpolate leaves at A's value, so a change at M or B would
    // show up late or be lost if M were removed.
    if (ta.holdIndex != tm.holdIndex || tm.holdIndex != tb.holdIndex || ta.cutIndex != tm.cutIndex ||
        tm.cutIndex != tb.cutIndex || ta.stayIndex != tm.stayIndex || tm.stayIndex != tb.stayIndex)
        return false;
    if (!effectRedundant(ta.transitionEffect, tm.transitionEffect, tb.transitionEffect, f)) return false;
    if (!onLine(ta.sequencerMix, tm.sequencerMix, tb.sequencerMix, 0.001)) return false;
    // Old files carried stale sequencer rows while the sequencer was off.
    if (_version < 104 && ta.sequencerMix == 0.0f && tm.sequencerMix == 0.0f && tb.sequencerMix == 0.0f)
        for (RenderEffectAttributes& effect : tm.sequencerEffects)
            InitRenderEffectAttributes(&effect);
    for (int slot = 0; slot < 8; ++slot)
        if (!effectRedundant(ta.sequencerEffects[slot], tm.sequencerEffects[slot], tb.sequencerEffects[slot], f))
            return false;
    for (uint32_t index = 0; index < m.numChannels(); ++index) {
        const RenderChannelAttributes* ca = a.channelAttributes(index);
        const RenderChannelAttributes* cm = m.channelAttributes(index);
        const RenderChannelAttributes* cb = b.channelAttributes(index);
        if (!ca || !cb) return false;
        // The allowed movement grows with speed: velocities of 1.0 and 0.5 give 3.0. For a stopped
        // or reversed deck v is zero or negative, and the fixed 0.2 applies instead. A larger move
        // counts as a jump in the media, which interpolate may hold, so M is kept.
        const double v = (ca->velocity + cb->velocity) * 0.5 * 4.0;
        const double dTime = std::fabs(ca->mediaTime - cb->mediaTime);
        const double dRender = std::fabs(ca->mediaRenderTime - cb->mediaRenderTime);
        if (!(dTime < 0.2 || dTime < v) || !onLine(ca->mediaTime, cm->mediaTime, cb->mediaTime, 0.01)) return false;
        if (!(dRender < 0.2 || dRender < v) ||
            !onLine(ca->mediaRenderTime, cm->mediaRenderTime, cb->mediaRenderTime, 0.01))
            return false;
        if (!onLine(ca->mix, cm->mix, cb->mix, 0.001) ||
            !onLine(ca->brightness, cm->brightness, cb->brightness, 0.001) ||
            !onLine(ca->velocity, cm->velocity, cb->velocity, 0.001) ||
            !onLine(ca->oppositeVelocity, cm->oppositeVelocity, cb->oppositeVelocity, 0.001) ||
            !onLine(ca->reserved1, cm->reserved1, cb->reserved1, 0.001) ||
            !onLine(ca->reserved2, cm->reserved2, cb->reserved2, 0.001))
            return false;
        // interpolate sweeps the beat only for moves under 0.5. A fall from 0.9 to 0.1 is treated
        // as a wrap, and the snapshots around it stay.
        if (!(std::fabs(ca->beat - cb->beat) < 0.5) || !onLine(ca->beat, cm->beat, cb->beat, 0.01)) return false;
        if (!effectRedundant(ca->channelEffect, cm->channelEffect, cb->channelEffect, f)) return false;
        for (int slot = 0; slot < 10; ++slot)
            if (!effectRedundant(ca->mixerFXEffects[slot], cm->mixerFXEffects[slot], cb->mixerFXEffects[slot], f))
                return false;
    }
    return true;
}

// Drops snapshots that lie on the line between their neighbours, in one pass over the list. The
// first and last three are never candidates, so the start and end of the recording keep their
// exact states.
void OutputDataReader::thinData(std::atomic<float>* progress)
{
    if (_dataArray.size() < kMinimumSnapshotsToThin) return;
    const size_t before = _dataArray.size();
    DebugLogger::logMessage("Recording dataCount (pre-thin): " + std::to_string(before));
    // Marks survivors in place, then compacts once: removing from the middle of a vector one by
    // one would be quadratic on a long set.
    std::vector<bool> removed(before, false);
    // i is A's position in the thinned list and n its length; a, m and b index the full list.
    size_t i = 0, n = before;
    size_t a = 0, m = 1, b = 2;
    // At least three snapshots must follow M for it to be tested. With 30 snapshots and none
    // removed, the last M is index 26, and 27 to 29 stay untested.
    while (i + 4 < n && b < before) {
        if (isRedundant(*_dataArray[a], *_dataArray[m], *_dataArray[b])) {
            // A stays where it is after a removal, so the next snapshot is measured against the
            // last survivor and a whole run can collapse into its two ends.
            removed[m] = true;
            --n;
        } else {
            a = m;
            ++i;
        }
        // Both outcomes move on by one snapshot. From a 0, m 1, b 2, removing 1 leads to 0, 2, 3,
        // and keeping it leads to 1, 2, 3.
        m = b++;
        // A removal lowers n and a survivor raises i, so the fraction does not run backwards. It
        // ends short of 1.
        if (progress) progress->store(float(i) / float(n));
    }
    size_t kept = 0;
    // Until the first removal, `kept` equals `index` and a pointer is moved onto itself, which
    // leaves it holding the same snapshot.
    for (size_t index = 0; index < before; ++index)
        if (!removed[index]) _dataArray[kept++] = std::move(_dataArray[index]);
    // Cuts off the emptied tail, so that the time search does not meet null entries.
    _dataArray.resize(kept);
    DebugLogger::logMessage("Approximate size of Render Attributes: " + std::to_string(kApproximateSnapshotSize));
    DebugLogger::logMessage("Approximate memory freed: " + std::to_string((before - kept) * kApproximateSnapshotSize));
    DebugLogger::logMessage("Recording dataCount (post-thin): " + std::to_string(kept));
}

// Uses a binary search, which needs the snapshots to be in rising time order; they are kept in
// file order and not sorted here. With times 0, 1 and 2, asking for 1 gives index 1, and asking
// for 5 gives index 2. Only an empty list gives -1.
int64_t OutputDataReader::indexOfRenderAttributesForTime(double time) const
{
    if (_dataArray.empty()) return -1;
    // The last snapshot not after the time; the first for a time before it. A single snapshot
    // answers every time.
    auto after = std::upper_bound(_dataArray.begin(), _dataArray.end(), time, [](double t, const auto& snapshot) {
        return t < snapshot->transitionAttributes()->renderTime;
    });
    if (after == _dataArray.begin()) return 0;
    return int64_t(after - _dataArray.begin()) - 1;
}

// The target must already be a copy of A, as renderAttributesForTime prepares it. Whatever is not
// written here, such as tags, blend modes, step indices and values that jump, therefore stays as A
// had it until B's time.
void OutputDataReader::interpolate(const RenderAttributes& a, const RenderAttributes& b, RenderAttributes& target,
                                   double time)
{
    const RenderTransitionAttributes& ta = *a.transitionAttributes();
    const RenderTransitionAttributes& tb = *b.transitionAttributes();
    RenderTransitionAttributes& tt = *target.transitionAttributes();
    const double g = tb.renderTime - ta.renderTime;
    // Two snapshots with the same time, or in falling order, have no line between them, so the
    // copy of A stands and nothing is divided by zero.
    if (!(g > 0.0)) return;
    const double f = (time - ta.renderTime) / g;
    tt.mix = float(lerp(ta.mix, tb.mix, f));
    tt.renderTime = ta.renderTime + f * g;
    // The value belongs to its transition, so it is not swept between two different ones, whereas
    // the mix above always is.
    if (ta.transitionTag == tb.transitionTag) tt.value1 = float(lerp(ta.value1, tb.value1, f));
    interpolateEffect(ta.transitionEffect, tb.transitionEffect, tt.transitionEffect, f);
    tt.sequencerMix = float(lerp(ta.sequencerMix, tb.sequencerMix, f));
    for (int slot = 0; slot < 8; ++slot)
        interpolateEffect(ta.sequencerEffects[slot], tb.sequencerEffects[slot], tt.sequencerEffects[slot], f);
    for (uint32_t index = 0; index < target.numChannels(); ++index) {
        const RenderChannelAttributes* ca = a.channelAttributes(index);
        const RenderChannelAttributes* cb = b.channelAttributes(index);
        RenderChannelAttributes* ct = target.channelAttributes(index);
        if (!ca || !cb) continue;
        const double v = (ca->velocity + cb->velocity) * 0.5 * 4.0;
        auto mediaLerp = [&](double xa, double xb) {
            const double d = std::fabs(xa - xb);
            // At velocity 1 on both sides v is 4, so a jump of 30 between snapshots 0.05 apart is
            // held at A's time and not swept through. When the snapshots are more than 0.2 apart,
            // moves of any size are swept.
            return d < 0.2 || d < v || g > 0.2 ? lerp(xa, xb, f) : xa;
        };
        ct->mediaTime = mediaLerp(ca->mediaTime, cb->mediaTime);
        ct->mediaRenderTime = mediaLerp(ca->mediaRenderTime, cb->mediaRenderTime);
        ct->mix = float(lerp(ca->mix, cb->mix, f));
        ct->brightness = float(lerp(ca->brightness, cb->brightness, f));
        ct->velocity = float(lerp(ca->velocity, cb->velocity, f));
        ct->oppositeVelocity = float(lerp(ca->oppositeVelocity, cb->oppositeVelocity, f));
        ct->reserved1 = float(lerp(ca->reserved1, cb->reserved1, f));
        ct->reserved2 = float(lerp(ca->reserved2, cb->reserved2, f));
        // Otherwise the beat keeps A's value from the copy. The gap limit matters because a longer
        // gap can hide one or more wraps.
        if (std::fabs(ca->beat - cb->beat) < 0.5 && g < 0.2) ct->beat = float(lerp(ca->beat, cb->beat, f));
        interpolateEffect(ca->channelEffect, cb->channelEffect, ct->channelEffect, f);
        for (int slot = 0; slot < 10; ++slot)
            interpolateEffect(ca->mixerFXEffects[slot], cb->mixerFXEffects[slot], ct->mixerFXEffects[slot], f);
    }
}

// Gives the caller a state of its own, so changing it does not touch the recording. Null means
// that there are no snapshots.
std::unique_ptr<RenderAttributes> OutputDataReader::renderAttributesForTime(double time) const
{
    const int64_t index = indexOfRenderAttributesForTime(time);
    if (index < 0 || size_t(index) >= _dataArray.size()) return nullptr;
    const RenderAttributes& a = *_dataArray[size_t(index)];
    auto state = std::make_unique<RenderAttributes>(int32_t(a.numChannels()));
    state->copyAttributesFrom(&a);
    // The last snapshot has no successor and is returned as a plain copy, so its render time stays
    // its own instead of becoming the requested time.
    if (size_t(index) + 1 < _dataArray.size()) interpolate(a, *_dataArray[size_t(index) + 1], *state, time);
    return state;
}

// Answers the stored event itself, without interpolation. The table is made by the first call and
// not rebuilt, which is also why the method is not const; calls from several threads need a lock
// around them.
const RenderSampleAttributes* OutputDataReader::renderSampleAttributesForTime(double time)
{
    if (!_sampleAttributesEventArray) _sampleAttributesEventArray = NewTimedEventArray(&_sampleAttributesArray);
    // An empty table has to be caught before the search, because its result is used directly as an
    // index.
    if (_sampleAttributesEventArray->count() == 0) return nullptr;
    return static_cast<const RenderSampleAttributes*>(
        _sampleAttributesEventArray->items[FindTimedEventIndex(_sampleAttributesEventArray.get(), time)]);
}

const SupportedInputs* OutputDataReader::supportedInputsForTime(double time)
{
    if (!_supportedInputsTimedEventArray) _supportedInputsTimedEventArray = NewTimedEventArray(&_supportedInputsArray);
    if (_supportedInputsTimedEventArray->count() == 0) return nullptr;
    return static_cast<const SupportedInputs*>(
        _supportedInputsTimedEventArray->items[FindTimedEventIndex(_supportedInputsTimedEventArray.get(), time)]);
}

// Unlike interpolate, this makes the copy of A itself, so the target needs no preparation. The
// display flag, blend mode and alpha use come from A by that copy.
void OutputDataReader::interpolateSampleChannel(const RenderSampleChannelAttributes& a,
                                                const RenderSampleChannelAttributes& b,
                                                RenderSampleChannelAttributes& target, double time)
{
    target.copyRenderSampleChannelAttributesFrom(&a);
    // A sample that is switched on or off, restarts or stands still is held completely, scale and
    // offsets included. Otherwise, with A at 1.0 and media 4.0, B at 1.5 and media 4.5, asking for
    // 1.2 gives f 0.4 and media 4.2.
    if (!(b._renderTime > a._renderTime) || a._display != b._display || !(b._mediaTime > a._mediaTime)) return;
    const double f = (time - a._renderTime) / (b._renderTime - a._renderTime);
    target._mediaTime = lerp(a._mediaTime, b._mediaTime, f);
    target._scale = float(lerp(a._scale, b._scale, f));
    target._offsetX = float(lerp(a._offsetX, b._offsetX, f));
    target._offsetY = float(lerp(a._offsetY, b._offsetY, f));
}

std::unique_ptr<RenderSampleChannelsAttributes> OutputDataReader::renderSampleChannelsAttributesForTime(double time)
{
    auto state = std::make_unique<RenderSampleChannelsAttributes>(int32_t(_numSampleChannels));
    // All channel tables are made together, in channel order, so a table's position is its channel
    // number.
    if (_sampleDataEventArrays.empty())
        for (const auto& list : _sampleDataArrays)
            _sampleDataEventArrays.push_back(NewTimedEventArray(&list));
    for (uint32_t channel = 0; channel < state->numChannels() && channel < _sampleDataEventArrays.size(); ++channel) {
        const TimedEventArray& table = *_sampleDataEventArrays[channel];
        // A channel without events keeps what it was given when the state was created.
        if (table.count() == 0) continue;
        const uint32_t index = FindTimedEventIndex(&table, time);
        const auto& a = static_cast<const RenderSampleChannelAttributes&>(*table.items[index]);
        RenderSampleChannelAttributes* target = state->sampleChannelAttributes(channel);
        if (index + 1 < table.count()) {
            interpolateSampleChannel(a, static_cast<const RenderSampleChannelAttributes&>(*table.items[index + 1]),
                                     *target, time);
        } else {
            target->copyRenderSampleChannelAttributesFrom(&a);
            target->_renderTime = a._renderTime;
            state->_renderTime = a._renderTime;
        }
    }
    return state;
}

// Shared by decks and sampler, which differ only in event type and path member. An empty string
// means that the channel is out of range or has no recorded change.
template <class Event>
std::string OutputDataReader::pathForTime(double time, uint32_t channel,
                                          const std::vector<std::shared_ptr<Event>>& events,
                                          std::vector<std::unique_ptr<TimedEventArray>>& tables, uint32_t channels)
{
    // The events arrive in one mixed list, and each channel gets its own table in the same order.
    // The tables hold plain pointers, so the event list must go on owning the events. Events for
    // channels beyond the count end up in no table.
    if (tables.empty())
        for (uint32_t index = 0; index < channels; ++index) {
            auto table = std::make_unique<TimedEventArray>();
            for (const auto& event : events)
                if (event->_channel == index) table->items.push_back(event.get());
            tables.push_back(std::move(table));
        }
    if (channel >= tables.size() || tables[channel]->count() == 0) return std::string();
    const TimedEventArray& table = *tables[channel];
    const Event& event = static_cast<const Event&>(*table.items[FindTimedEventIndex(&table, time)]);
    // The choice is made at compile time because neither event type needs to have the other's path
    // member.
    if constexpr (std::is_same_v<Event, MediaChangeEvent>)
        return event._mediaPath;
    else
        return event._samplePath;
}

std::string OutputDataReader::mediaPathForTime(double time, uint32_t channel)
{
    return pathForTime(time, channel, _mediaChangeArray, _mediaChangeTimedEventArrays, _numChannels);
}

std::string OutputDataReader::samplePathForTime(double time, uint32_t channel)
{
    return pathForTime(time, channel, _sampleChangeArray, _sampleChangeTimedEventArrays, _numSampleChannels);
}

// Gives the period during which one media file stays on a deck: from its change event up to the
// next one, or to the end of the recording for the last. Either pointer may be null, and on false
// neither is written.
bool OutputDataReader::mediaCutPoints(double time, uint32_t channel, double* startTime, double* endTime)
{
    // The tables are those of the path lookup, made here when nothing asked for a path yet.
    if (_mediaChangeTimedEventArrays.empty()) (void)mediaPathForTime(time, channel);
    if (channel >= _mediaChangeTimedEventArrays.size() || _mediaChangeTimedEventArrays[channel]->count() == 0)
        return false;
    const TimedEventArray& table = *_mediaChangeTimedEventArrays[channel];
    const uint32_t index = FindTimedEventIndex(&table, time);
    if (startTime) *startTime = table.items[index]->_renderTime;
    if (endTime) *endTime = index + 1 < table.count() ? table.items[index + 1]->_renderTime : _duration;
    return true;
}

// The kind selects both the list and its table. Composition inputs are not found this way, since
// readOverlay files them by channel.
const TimedEvent* OutputDataReader::overlayForTime(OverlayRecordKind kind, double time)
{
    std::unique_ptr<TimedEventArray>& table = _overlayTimedEventArrays[size_t(kind)];
    if (!table) table = NewTimedEventArray(&_overlayArrays[size_t(kind)]);
    if (table->count() == 0) return nullptr;
    return table->items[FindTimedEventIndex(table.get(), time)];
}

// The cast here and in the overlay lookups below is unchecked: the kind passed must be the one
// whose records decode to the type returned.
const GraphicChangeEvent* OutputDataReader::graphicChangeEventForTime(double time)
{
    return static_cast<const GraphicChangeEvent*>(overlayForTime(OverlayRecordKind::GraphicChange, time));
}

const GraphicOverlayAttributes* OutputDataReader::graphicOverlayAttributesForTime(double time)
{
    return static_cast<const GraphicOverlayAttributes*>(overlayForTime(OverlayRecordKind::GraphicAttributes, time));
}

const TextChangeEvent* OutputDataReader::textChangeEventForTime(double time)
{
    return static_cast<const TextChangeEvent*>(overlayForTime(OverlayRecordKind::TextChange, time));
}

const TextOverlayAttributes* OutputDataReader::textOverlayAttributesForTime(double time)
{
    return static_cast<const TextOverlayAttributes*>(overlayForTime(OverlayRecordKind::TextAttributes, time));
}

const QuartzCompositionOverlayChangeEvent* OutputDataReader::quartzCompositionOverlayChangeEventForTime(double time)
{
    return static_cast<const QuartzCompositionOverlayChangeEvent*>(
        overlayForTime(OverlayRecordKind::CompositionChange, time));
}

const QuartzCompositionOverlayAttributes* OutputDataReader::quartzCompositionOverlayAttributesForTime(double time)
{
    return static_cast<const QuartzCompositionOverlayAttributes*>(
        overlayForTime(OverlayRecordKind::CompositionAttributes, time));
}

const BorderFillAttributes* OutputDataReader::borderFillAttributesForTime(double time)
{
    return static_cast<const BorderFillAttributes*>(overlayForTime(OverlayRecordKind::BorderFill, time));
}

bool OutputDataReader::qcOverlayCutPoints(double time, uint32_t channel, double* startTime, double* endTime)
{
    // The overlay counts as the channel just after the decks, which is 2 in a recording with decks
    // 0 and 1. The lookup also creates the table that the next line dereferences, so it must run
    // first.
    if (channel != _numChannels || !quartzCompositionOverlayChangeEventForTime(time)) return false;
    const TimedEventArray& table = *_overlayTimedEventArrays[size_t(OverlayRecordKind::CompositionChange)];
    const uint32_t index = FindTimedEventIndex(&table, time);
    if (startTime) *startTime = table.items[index]->_renderTime;
    if (endTime) *endTime = index + 1 < table.count() ? table.items[index + 1]->_renderTime : _duration;
    return true;
}

// Finds the composition inputs that apply within one media or overlay period, whose bounds the
// caller supplies. The channel may also be an output channel, since the lists continue past the
// decks.
const QuartzCompositionInputAttributes* OutputDataReader::quartzCompositionInputAttributesForTime(double time,
                                                                                                  uint32_t channel,
                                                                                                  double startTime,
                                                                                                  double endTime)
{
    if (_numChannels == 0) return nullptr;
    if (_quartzCompositionInputTimedEventArrays.empty())
        for (const auto& list : _quartzCompositionInputArrays)
            _quartzCompositionInputTimedEventArrays.push_back(NewTimedEventArray(&list));
    if (channel >= _quartzCompositionInputTimedEventArrays.size()) return nullptr;
    const TimedEventArray& table = *_quartzCompositionInputTimedEventArrays[channel];
    if (table.count() == 0) return nullptr;
    const uint32_t index = FindTimedEventIndex(&table, time);
    const TimedEvent* event = table.items[index];
    // Inputs recorded before the period belong to an earlier composition, inputs stamped at or
    // after its end to a later one; then the event before them may be the period's last.
    if (event->_renderTime >= startTime && event->_renderTime < endTime)
        return static_cast<const QuartzCompositionInputAttributes*>(event);
    // If the event found is older than the period, the ones before it are older still, so looking
    // further back is pointless. Index 0 has no earlier event at all.
    if (event->_renderTime < startTime || index == 0) return nullptr;
    const TimedEvent* before = table.items[index - 1];
    if (before->_renderTime >= startTime && before->_renderTime <= endTime)
        return static_cast<const QuartzCompositionInputAttributes*>(before);
    return nullptr;
}

std::vector<std::string> OutputDataReader::missingFilesArray() const
{
    std::vector<std::string> missing;
    // With an error code the check does not throw, and a path that cannot be queried counts as
    // missing. A file used by several events is listed once for each of them.
    std::error_code error;
    for (const auto& event : _mediaChangeArray)
        if (!event->_mediaPath.empty() && !std::filesystem::exists(event->_mediaPath, error))
            missing.push_back(event->_mediaPath);
    for (const auto& event : _sampleChangeArray)
        if (!event->_samplePath.empty() && !std::filesystem::exists(event->_samplePath, error))
            missing.push_back(event->_samplePath);
    return missing;
}

// Pairs the lists by position and changes nothing if their lengths differ. The paths are replaced
// inside the stored events, to which the lookup tables point, so later lookups see the new paths
// without a rebuild. The recording file is not touched.
void OutputDataReader::relocateMissingFiles(const std::vector<std::string>& original,
                                            const std::vector<std::string>& relocated)
{
    if (original.empty() || original.size() != relocated.size()) return;
    // Pairs are applied one after another: if the first turns a into b and the second b into c,
    // events for a end up at c.
    for (size_t pair = 0; pair < original.size(); ++pair) {
        for (const auto& event : _mediaChangeArray)
            if (!event->_mediaPath.empty() && event->_mediaPath == original[pair]) event->_mediaPath = relocated[pair];
        for (const auto& event : _sampleChangeArray)
            if (!event->_samplePath.empty() && event->_samplePath == original[pair])
                event->_samplePath = relocated[pair];
    }
}

}  // namespace prasket
